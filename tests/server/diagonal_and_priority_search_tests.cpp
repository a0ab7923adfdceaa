// Searches whose cost once grew far beyond their states: a guard of many
// difference constraints, and a long chain of process priorities. Both
// visit a handful of states per step; the numbers of states expanded and
// stored are pinned, and the filter tests pin the work per state.

#include <gtest/gtest.h>

#include <string>

#include "bench/diagonal_and_priority_models.h"
#include "bench/whole_search.h"
#include "dbm/federation.h"
#include "server/job.h"

namespace {

TEST(SearchCost, ADiagonalGuardOnClocksNeverReadAgainSplitsNothing) {
    // Once past the edge no clock is read again, so the zone, free in every
    // clock, is not split along the 30 (or 28) constraints.
    struct Case {
        int clocks;
        bool bothDirections;
        const char* query;
        SearchCounts expected;
    };
    const Case cases[] = {
        {6, true, "E<> P.b", {JobHolds, 1, 2}},
        {6, true, "A[] true", {JobHolds, 2, 2}},
        {8, false, "E<> P.b", {JobHolds, 1, 2}},
        {8, false, "A[] true", {JobHolds, 2, 2}},
    };
    for (const Case& c : cases) {
        WholeSearch search(shape_models::diagonalGuard(c.clocks, c.bothDirections),
                           CheckerOptions());
        ASSERT_TRUE(search.loaded());
        const SearchCounts counts = search.check(c.query);
        EXPECT_EQ(counts.status, c.expected.status) << c.clocks << " " << c.query;
        EXPECT_EQ(counts.expanded, c.expected.expanded) << c.clocks << " " << c.query;
        EXPECT_EQ(counts.stored, c.expected.stored) << c.clocks << " " << c.query;
    }
}

TEST(SearchCost, APriorityChainTakesOneStepPerProcess) {
    // With a clock per process as without clocks: in every state the top
    // transition is enabled in the whole zone, so blocking the others
    // splits no zone and needs no subtrahend's minimal graph.
    for (const bool clockEach : {false, true}) {
        for (const int n : {10, 40}) {
            WholeSearch search(shape_models::priorityChain(n, clockEach), CheckerOptions());
            ASSERT_TRUE(search.loaded());
            const uint64_t graphs = Federation::subtrahendGraphCount();
            const SearchCounts counts = search.check("E<> Q0.b");
            EXPECT_EQ(counts.status, JobHolds) << n << " " << clockEach;
            EXPECT_EQ(counts.expanded, static_cast<uint64_t>(n)) << n << " " << clockEach;
            EXPECT_EQ(counts.stored, n + 1) << n << " " << clockEach;
            EXPECT_EQ(Federation::subtrahendGraphCount(), graphs) << n << " " << clockEach;
        }
    }
}

}  // namespace
