#ifndef TESSEL_TESTS_DBM_LANE_WIDTHS_H
#define TESSEL_TESTS_DBM_LANE_WIDTHS_H

// The zone operations with a version on eight lanes run it only on
// processors that have them; tests run every version this one has.

#include <gtest/gtest.h>

#include "dbm/lane_choice.h"

// Runs check once with each version of the row loops this processor has
// (four lanes, and eight where it has them), then restores the choice.
template <typename Check>
void on_each_lane_width(Check&& check) {
    for (const bool wide : {false, true}) {
        if (!dbm_detail::choose_wide_lanes(wide)) continue;
        SCOPED_TRACE(wide ? "eight lanes" : "four lanes");
        check();
    }
    dbm_detail::choose_wide_lanes(dbm_detail::wide_lanes_available());
}

#endif
