#include "dbm/lane_choice.h"

namespace dbm_detail {

bool wide_lanes_available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

// Until this is initialised every operation takes the four-lane versions,
// which are right on any processor.
bool wide_lanes_chosen = wide_lanes_available();

bool choose_wide_lanes(bool wide) {
    if (wide && !wide_lanes_available()) return false;
    wide_lanes_chosen = wide;
    return true;
}

}  // namespace dbm_detail
