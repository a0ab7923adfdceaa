#ifndef TESSEL_TESTS_DBM_ZONE_ORACLE_H
#define TESSEL_TESTS_DBM_ZONE_ORACLE_H

// A brute-force model of zones for checking the matrix operations: a zone is
// a list of constraints, and a valuation is a point of a fine grid, measured
// in eighths of a clock unit. With integer constants, a grid of step 1/(k+1)
// meets every non-empty zone of k clocks (inside a large enough box), and the
// half steps between its points meet every interval an existential search
// needs, so the oracle's answers are exact on the grids the tests pick.

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "dbm/bound.h"
#include "dbm/constrain.h"
#include "dbm/unconstrained.h"

namespace zone_oracle {

constexpr int kUnit = 8;  // grid positions per clock unit
constexpr int kQuarter = kUnit / 4;
constexpr int kHalf = kUnit / 2;
constexpr uint32_t kMaxDim = 4;

// Clock values in eighths; entry 0 is the reference clock and always 0.
using Point = std::array<int, kMaxDim>;

struct Constraint {
    uint32_t i;
    uint32_t j;
    int32_t c;
    bool strict;
    dbm_bound_t bound() const { return dbm_bound(c, strict); }
};

using Zone = std::vector<Constraint>;

inline bool satisfies(const Point& p, uint32_t i, uint32_t j, dbm_bound_t b) {
    if (b == dbm_infinity) return true;
    const int difference = p[i] - p[j];
    const int limit = dbm_bound_constant(b) * kUnit;
    return dbm_bound_is_strict(b) ? difference < limit : difference <= limit;
}

inline bool in_zone(const Point& p, const Zone& zone) {
    for (const Constraint& k : zone) {
        if (!satisfies(p, k.i, k.j, k.bound())) return false;
    }
    return true;
}

inline bool in_dbm(const Point& p, const dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            if (i != j && !satisfies(p, i, j, dbm[i * n + j])) return false;
        }
    }
    return true;
}

// Calls f(p) for every point whose clocks 1 .. n-1 take the values 0, step,
// 2 * step, ... up to max (all in eighths).
template <typename F>
void for_each_point(uint32_t n, int step, int max, F&& f) {
    Point p{};
    const uint32_t clocks = n == 0 ? 0 : n - 1;
    while (true) {
        f(static_cast<const Point&>(p));
        uint32_t k = 1;
        while (k <= clocks && p[k] + step > max) p[k++] = 0;
        if (k > clocks) return;
        p[k] += step;
    }
}

// Some value in 0, step, ..., max (eighths) for which f holds.
template <typename F>
bool exists_value(int step, int max, F&& f) {
    for (int v = 0; v <= max; v += step) {
        if (f(v)) return true;
    }
    return false;
}

// The grid a dimension can afford: 1/(k+1) or finer for k clocks.
inline int grid_step(uint32_t n) {
    return n <= 3 ? 1 : kQuarter;
}

// For questions with an existential clock value: points on a coarser grid,
// the value searched on the grid of half its step (which meets every interval
// between two points of the coarser grid).
inline int coarse_step(uint32_t n) {
    return n <= 3 ? kQuarter : kHalf;
}

inline bool grid_has_point(uint32_t n, const Zone& zone, int max) {
    bool found = false;
    for_each_point(n, grid_step(n), max,
                   [&](const Point& p) { found = found || in_zone(p, zone); });
    return found;
}

// Random constraints with constants in [-4, 4]: bounds on single clocks,
// differences, equalities (zero cycles) and clocks pinned to 0. With bounded
// set, every clock gets an upper bound of at most 4, so the zone lies inside
// [0, 4]^k and the grids above decide its emptiness.
class ZoneGenerator {
  public:
    explicit ZoneGenerator(uint32_t seed) : rng_(seed) {}

    std::mt19937& rng() { return rng_; }

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    Zone random_zone(uint32_t n, bool bounded) {
        Zone zone;
        if (n < 2) return zone;
        if (bounded) {
            for (uint32_t x = 1; x < n; ++x)
                zone.push_back({x, 0, uniform(0, 4), uniform(0, 3) == 0});
        }
        const int count = uniform(0, static_cast<int>(2 * n));
        for (int k = 0; k < count; ++k) {
            const uint32_t i = static_cast<uint32_t>(uniform(0, static_cast<int>(n) - 1));
            uint32_t j = static_cast<uint32_t>(uniform(0, static_cast<int>(n) - 2));
            if (j >= i) ++j;
            const int shape = uniform(0, 9);
            if (shape == 0) {
                // x_i - x_j == c
                const int c = uniform(-3, 3);
                zone.push_back({i, j, c, false});
                zone.push_back({j, i, -c, false});
            } else if (shape == 1 && i != 0) {
                zone.push_back({i, 0, 0, false});  // pinned to 0
            } else {
                zone.push_back({i, j, uniform(-4, 4), uniform(0, 1) == 0});
            }
        }
        std::shuffle(zone.begin(), zone.end(), rng_);
        return zone;
    }

  private:
    std::mt19937 rng_;
};

// The matrix of a zone through one constraint at a time; false when empty.
inline bool build_dbm(const Zone& zone, uint32_t n, dbm_bound_t* dbm) {
    dbm_init_unconstrained(dbm, n);
    for (const Constraint& k : zone) {
        if (!dbm_constrain(dbm, n, k.i, k.j, k.bound())) return false;
    }
    return true;
}

}  // namespace zone_oracle

#endif
