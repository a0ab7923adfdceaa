#ifndef TESSEL_TESTS_CDD_CDD_TEST_SUPPORT_H
#define TESSEL_TESTS_CDD_CDD_TEST_SUPPORT_H

// A running diagram package for each test, and the point oracle: whether a
// valuation of the zone oracle's grid lies in a diagram, found by walking the
// diagram down to a terminal.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "cdd/hooks.h"
#include "cdd/level.h"
#include "cdd/node.h"
#include "cdd/package.h"
#include "cdd/reference.h"
#include "tests/dbm/zone_oracle.h"

namespace cdd_test {

using zone_oracle::Point;
using Matrix = std::vector<dbm_bound_t>;

// Three clocks and the reference clock: the largest dimension the zone
// oracle's grids decide exactly.
constexpr uint32_t kDim = 4;
// The grid reaches a little beyond the constants of the random zones.
constexpr int kMax = 6 * zone_oracle::kUnit;

// Boolean levels' values, by level number.
using Bools = std::vector<bool>;

inline bool in_cdd(cdd_ref_t r, const Point& p, const Bools& bools = {}) {
    while (!cdd_is_terminal(r)) {
        const uint32_t c = cdd_complement_bit(r);
        const cdd_level_t* l = cdd_get_level(static_cast<int>(cdd_node_level(r)));
        if (l->type == cdd_level_boolean) {
            const bool value = cdd_node_level(r) < bools.size() && bools[cdd_node_level(r)];
            r = (value ? cdd_node_high(r) : cdd_node_low(r)) ^ c;
            continue;
        }
        const cdd_pair_t* pairs = cdd_node_pairs(r);
        uint32_t k = 0;
        while (!zone_oracle::satisfies(p, static_cast<uint32_t>(l->i), static_cast<uint32_t>(l->j),
                                       pairs[k].bound)) {
            ++k;
        }
        r = pairs[k].child ^ c;
    }
    return r == cdd_true;
}

// Calls f on every point of the test grid.
inline void for_each_grid_point(const std::function<void(const Point&)>& f) {
    zone_oracle::for_each_point(kDim, zone_oracle::grid_step(kDim), kMax, f);
}

// The first grid point where the diagram and the predicate disagree, as text;
// empty when they agree everywhere.
inline std::string disagreement(cdd_ref_t r, const std::function<bool(const Point&)>& expected,
                                const Bools& bools = {}) {
    std::string where;
    for_each_grid_point([&](const Point& p) {
        if (!where.empty() || in_cdd(r, p, bools) == expected(p)) return;
        where = "(";
        for (uint32_t k = 1; k < kDim; ++k) {
            where += std::to_string(p[k] / static_cast<double>(zone_oracle::kUnit));
            where += k + 1 < kDim ? ", " : ")";
        }
        where += expected(p) ? " missing" : " extra";
    });
    return where;
}

// A closed non-empty random zone of dimension kDim with its constraints.
struct RandomZone {
    zone_oracle::Zone constraints;
    Matrix dbm;
};

inline RandomZone random_zone(zone_oracle::ZoneGenerator& gen, bool bounded = true) {
    for (;;) {
        RandomZone z{gen.random_zone(kDim, bounded), Matrix(kDim * kDim)};
        if (zone_oracle::build_dbm(z.constraints, kDim, z.dbm.data())) return z;
    }
}

// A started package with kDim clocks and silent hooks.
class PackageTest : public ::testing::Test {
  protected:
    void SetUp() override { start(96, 4096, 64); }
    void TearDown() override { cdd_done(); }

    void start(int maxPairs, int cacheSize, int stackSize) {
        cdd_done();
        ASSERT_EQ(cdd_init(maxPairs, cacheSize, stackSize), 0);
        cdd_set_gc_hook(nullptr);
        cdd_set_rehash_hook(nullptr);
        ASSERT_EQ(cdd_add_clocks(kDim), static_cast<int>(kDim));
    }
};

}  // namespace cdd_test

#endif
