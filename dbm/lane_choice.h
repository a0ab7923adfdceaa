#ifndef TESSEL_DBM_LANE_CHOICE_H
#define TESSEL_DBM_LANE_CHOICE_H

// Which versions of the zone operations' row loops run: those on four
// 32-bit lanes, which every x86-64 processor has, those on eight
// (dbm/wide_lanes.h) and, for the loops that have one, those on sixteen in
// one 512-bit register. Decided once from the processor, and fixed by the
// tests to run each version on the same inputs.

namespace dbm_detail {

extern bool wide_lanes_chosen;
extern bool widest_lanes_chosen;

// Eight lanes or more.
inline bool wide_lanes() {
    return wide_lanes_chosen;
}

// Sixteen lanes (and eight where a loop has no version on sixteen).
inline bool widest_lanes() {
    return widest_lanes_chosen;
}

// Whether the processor has the instructions of the eight-lane versions,
// and of the sixteen-lane ones.
bool wide_lanes_available();
bool widest_lanes_available();

// Uses the eight-lane versions or not; false, with nothing changed, when
// they are asked for and the processor lacks them. Asking for eight lanes
// leaves the sixteen-lane versions out.
bool choose_wide_lanes(bool wide);
// Uses the sixteen-lane versions (and the eight-lane ones); false, with
// nothing changed, when the processor lacks them.
bool choose_widest_lanes();
// The widest versions the processor has, as at start.
void choose_widest_available_lanes();

}  // namespace dbm_detail

#endif
