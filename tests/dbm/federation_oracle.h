#ifndef TESSEL_TESTS_DBM_FEDERATION_ORACLE_H
#define TESSEL_TESTS_DBM_FEDERATION_ORACLE_H

// Federations as sets of grid points: random federations built from the zone
// oracle's random zones, and comparisons of what two federations (or a
// federation and a predicate) cover on the grid of the zone oracle.

#include <cstdint>
#include <string>
#include <vector>

#include "dbm/closure.h"
#include "dbm/dbm_handle.h"
#include "dbm/federation.h"
#include "dbm/properties.h"
#include "tests/dbm/zone_oracle.h"

namespace federation_oracle {

using namespace zone_oracle;

using Matrix = std::vector<dbm_bound_t>;

// Checks reach one unit beyond the random zones' box, so that unbounded
// pieces and the borders of the box are looked at too.
constexpr int kBox = 5 * kUnit;

inline Matrix random_matrix(ZoneGenerator& gen, uint32_t n, bool bounded = true) {
    Matrix m(n * n);
    while (!build_dbm(gen.random_zone(n, bounded), n, m.data())) {
    }
    return m;
}

// A zone near a: a's matrix tightened by a few random constraints (never
// emptied), or a itself.
inline Matrix nearby_matrix(ZoneGenerator& gen, const Matrix& a, uint32_t n) {
    Matrix b = a;
    for (const Constraint& k : gen.random_zone(n, false)) {
        Matrix next = b;
        if (dbm_constrain(next.data(), n, k.i, k.j, k.bound())) b = next;
        if (gen.uniform(0, 2) == 0) break;
    }
    return b;
}

// A federation of up to max_members zones (appended as they come, so members
// may overlap, include each other or repeat), some of them related.
inline Federation random_federation(ZoneGenerator& gen, uint32_t n, int max_members,
                                    bool bounded = true) {
    Federation f(n);
    const int members = gen.uniform(0, max_members);
    std::vector<Matrix> made;
    for (int k = 0; k < members; ++k) {
        Matrix m = (!made.empty() && gen.uniform(0, 2) == 0)
                       ? nearby_matrix(gen, made[gen.uniform(0, int(made.size()) - 1)], n)
                       : random_matrix(gen, n, bounded);
        if (!made.empty() && gen.uniform(0, 5) == 0) m = made.back();  // a repeat
        made.push_back(m);
        FederationCell* cell = Federation::allocateCell(nullptr);
        cell->zone = DBMHandle(m.data(), n);
        f.pushCell(cell);
    }
    return f;
}

inline bool covers(const Federation& f, const Point& p) {
    for (const DBMHandle& zone : f) {
        if (in_dbm(p, zone.bounds(), f.dimension())) return true;
    }
    return false;
}

// Empty when both cover the same grid points; otherwise a description of the
// first point where they differ.
template <typename Expected>
std::string first_difference(const Federation& f, Expected expected) {
    const uint32_t n = f.dimension();
    std::string out;
    for_each_point(n, grid_step(n), kBox, [&](const Point& p) {
        if (!out.empty()) return;
        const bool got = covers(f, p);
        if (got != expected(p)) {
            out = got ? "extra point" : "missing point";
            for (uint32_t k = 1; k < n; ++k) {
                out += ' ';
                out += std::to_string(p[k]);
                out += "/8";
            }
        }
    });
    return out;
}

inline std::string first_difference(const Federation& f, const Federation& g) {
    return first_difference(f, [&g](const Point& p) { return covers(g, p); });
}

// Inclusion of covered grid points.
inline bool grid_subset(const Federation& f, const Federation& g) {
    bool inside = true;
    for_each_point(f.dimension(), grid_step(f.dimension()), kBox,
                   [&](const Point& p) { inside = inside && (!covers(f, p) || covers(g, p)); });
    return inside;
}

// Every member closed, non-empty and of the federation's dimension; the count
// matches the list.
inline bool well_formed(const Federation& f) {
    uint32_t count = 0;
    for (const DBMHandle& zone : f) {
        if (zone.isEmpty() || zone.dimension() != f.dimension()) return false;
        if (dbm_is_empty(zone.bounds(), f.dimension())) return false;
        if (!dbm_is_closed(zone.bounds(), f.dimension())) return false;
        ++count;
    }
    return count == f.size();
}

}  // namespace federation_oracle

#endif
