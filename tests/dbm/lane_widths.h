#ifndef TESSEL_TESTS_DBM_LANE_WIDTHS_H
#define TESSEL_TESTS_DBM_LANE_WIDTHS_H

// The zone operations with versions on eight or sixteen lanes run them only
// on processors that have them; tests run every version this one has.

#include <gtest/gtest.h>

#include "dbm/lane_choice.h"

// Runs check once with each version of the row loops this processor has
// (four lanes, and eight and sixteen where it has them), then restores the
// choice.
template <typename Check>
void on_each_lane_width(Check&& check) {
    for (const int lanes : {4, 8, 16}) {
        const bool chosen = lanes == 16 ? dbm_detail::choose_widest_lanes()
                                        : dbm_detail::choose_wide_lanes(lanes == 8);
        if (!chosen) continue;
        SCOPED_TRACE(testing::Message() << lanes << " lanes");
        check();
    }
    dbm_detail::choose_widest_available_lanes();
}

#endif
