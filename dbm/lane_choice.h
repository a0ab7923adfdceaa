#ifndef TESSEL_DBM_LANE_CHOICE_H
#define TESSEL_DBM_LANE_CHOICE_H

// Whether the zone operations that have a version on eight lanes
// (dbm/wide_lanes.h) use it: decided once from the processor, and fixed by
// the tests to run each version on the same inputs.

namespace dbm_detail {

extern bool wide_lanes_chosen;

inline bool wide_lanes() {
    return wide_lanes_chosen;
}

// Whether the processor has the instructions of the eight-lane versions.
bool wide_lanes_available();

// Uses the eight-lane versions or not; false, with nothing changed, when
// they are asked for and the processor lacks them.
bool choose_wide_lanes(bool wide);

}  // namespace dbm_detail

#endif
