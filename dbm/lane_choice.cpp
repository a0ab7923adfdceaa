/*
 * Keeps two flags that select the width of the row loops, set at start from the processor's
 * features and changeable afterwards. The sixteen-lane flag is set only together with the
 * eight-lane one, because loops without a sixteen-lane version run on eight.
 */
#include "dbm/lane_choice.h"

namespace dbm_detail {

bool wide_lanes_available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

bool widest_lanes_available() {
    __builtin_cpu_init();
    return wide_lanes_available() && __builtin_cpu_supports("avx512f") != 0 &&
           __builtin_cpu_supports("avx512bw") != 0;
}

// Until these are initialised every operation takes the four-lane versions,
// which are right on any processor.
bool wide_lanes_chosen = wide_lanes_available();
bool widest_lanes_chosen = widest_lanes_available();

bool choose_wide_lanes(bool wide) {
    // Only a request for eight lanes can fail; passing false selects four lanes on any processor.
    if (wide && !wide_lanes_available()) return false;
    wide_lanes_chosen = wide;
    widest_lanes_chosen = false;
    return true;
}

bool choose_widest_lanes() {
    if (!widest_lanes_available()) return false;
    wide_lanes_chosen = true;
    widest_lanes_chosen = true;
    return true;
}

void choose_widest_available_lanes() {
    wide_lanes_chosen = wide_lanes_available();
    widest_lanes_chosen = widest_lanes_available();
}

}  // namespace dbm_detail
