// The incremental feasibility test of the reduction against closure of the
// same constraints: edges are pushed and popped like the constraints of a
// path being walked, and every answer must match.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cdd/path_graph.h"
#include "dbm/closure.h"
#include "tests/cdd/cdd_test_support.h"

namespace {

using cdd_test::PackageTest;

struct Edge {
    uint32_t from;
    uint32_t to;
    dbm_bound_t bound;
};

// Closure over all reals (no clock is bounded below by 0).
bool closes(const std::vector<Edge>& edges, uint32_t n) {
    std::vector<dbm_bound_t> m(n * n, dbm_infinity);
    for (uint32_t k = 0; k < n; ++k) m[k * n + k] = dbm_le_zero;
    for (const Edge& e : edges) {
        dbm_bound_t& entry = m[e.from * n + e.to];
        if (e.bound < entry) entry = e.bound;
    }
    for (uint32_t k = 0; k < n; ++k) {
        if (m[k * n + k] < dbm_le_zero) return false;
    }
    return dbm_close(m.data(), n);
}

class PathGraph : public PackageTest {};

TEST_F(PathGraph, AgreesWithClosure) {
    std::mt19937 rng(77);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int infeasible = 0;
    for (uint32_t n : {2u, 3u, 5u, 7u}) {
        for (int run = 0; run < 40; ++run) {
            cdd_path_init(n);
            std::vector<Edge> stack;
            for (int step = 0; step < 60; ++step) {
                if (!stack.empty() && uniform(0, 2) == 0) {
                    cdd_path_remove(stack.back().from);
                    stack.pop_back();
                } else {
                    const uint32_t from =
                        static_cast<uint32_t>(uniform(0, static_cast<int>(n) - 1));
                    uint32_t to = static_cast<uint32_t>(uniform(0, static_cast<int>(n) - 2));
                    if (to >= from) ++to;
                    const dbm_bound_t bound = uniform(0, 9) == 0
                                                  ? dbm_infinity
                                                  : dbm_bound(uniform(-4, 4), uniform(0, 1) == 0);
                    stack.push_back({from, to, bound});
                    cdd_path_add(from, to, bound);
                }
                const bool expected = closes(stack, n);
                ASSERT_EQ(cdd_path_feasible(), expected)
                    << "n " << n << " run " << run << " step " << step;
                if (!expected) {
                    ++infeasible;
                    // Like the reduction: an infeasible edge is taken back.
                    cdd_path_remove(stack.back().from);
                    stack.pop_back();
                }
            }
        }
    }
    EXPECT_GT(infeasible, 100);
}

// A zero-weight cycle is infeasible only when one of its bounds is strict.
TEST_F(PathGraph, StrictZeroCycles) {
    cdd_path_init(3);
    cdd_path_add(1, 2, dbm_le(2));
    cdd_path_add(2, 0, dbm_le(-1));
    cdd_path_add(0, 1, dbm_le(-1));
    EXPECT_TRUE(cdd_path_feasible());
    cdd_path_remove(0);
    cdd_path_add(0, 1, dbm_lt(-1));
    EXPECT_FALSE(cdd_path_feasible());
    cdd_path_remove(0);
    EXPECT_TRUE(cdd_path_feasible());
}

// Path sums beyond the 32-bit range: nine steps of -(2^28 - 1) around a
// cycle closed by +2^29 sum to about -1.9e9 - still negative, never wrapped.
TEST_F(PathGraph, LargeBoundsDoNotWrap) {
    constexpr int32_t big = (1 << 28) - 1;
    cdd_path_init(10);
    for (uint32_t k = 0; k < 9; ++k) cdd_path_add(k, k + 1, dbm_le(-big));
    EXPECT_TRUE(cdd_path_feasible());
    cdd_path_add(9, 0, dbm_le(1 << 29));
    EXPECT_FALSE(cdd_path_feasible());
    cdd_path_remove(9);
    EXPECT_TRUE(cdd_path_feasible());
}

}  // namespace
