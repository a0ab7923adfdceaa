// Predecessors by delay that avoid a bad set, checked against a brute-force
// search along the delay line of every grid point.

#include <gtest/gtest.h>

#include <string>

#include "dbm/constrain.h"
#include "dbm/federation.h"
#include "dbm/unconstrained.h"
#include "tests/dbm/federation_oracle.h"

namespace {

using namespace federation_oracle;

// Delays are searched in sixteenths of a unit: from a point of the eighths
// grid, every interval of delays a zone with integer constants allows either
// is a single eighth or contains a sixteenth.
constexpr int kStep = 1;                      // sixteenths
constexpr int kLongestDelay = 6 * 2 * kUnit;  // beyond every bounded goal

bool in_matrix16(const Point& p16, const dbm_bound_t* dbm, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            const dbm_bound_t b = dbm[i * n + j];
            if (i == j || b == dbm_infinity) continue;
            const int difference = p16[i] - p16[j];
            const int limit = dbm_bound_constant(b) * 2 * kUnit;
            if (dbm_bound_is_strict(b) ? difference >= limit : difference > limit) return false;
        }
    }
    return true;
}

bool covers16(const Federation& f, const Point& p16) {
    for (const DBMHandle& zone : f) {
        if (in_matrix16(p16, zone.bounds(), f.dimension())) return true;
    }
    return false;
}

// Some delay reaches the goal without meeting a bad valuation on the way,
// the end included.
bool brute_predecessor(const Point& p, const Federation& goal, const Federation& bad) {
    const uint32_t n = goal.dimension();
    Point v{};
    for (uint32_t k = 1; k < n; ++k) v[k] = 2 * p[k];
    for (int d = 0; d <= kLongestDelay; d += kStep) {
        Point w = v;
        for (uint32_t k = 1; k < n; ++k) w[k] += d;
        if (covers16(bad, w)) return false;
        if (covers16(goal, w)) return true;
    }
    return false;
}

TEST(FederationPredecessors, AvoidingZonesAndFederationsMatchesTheDelayLine) {
    ZoneGenerator gen(909);
    for (uint32_t n = 2; n <= 3; ++n) {
        for (int c = 0; c < 40; ++c) {
            SCOPED_TRACE("n=" + std::to_string(n) + " case " + std::to_string(c));
            const Federation goal = random_federation(gen, n, 3);
            const Federation bad = random_federation(gen, n, 3, c % 2 == 0);
            const Matrix zone = random_matrix(gen, n, c % 3 == 0);
            const Federation bad_zone(zone.data(), n);

            Federation by_plain = goal;
            by_plain.predecessorsAvoiding(zone.data(), n);
            EXPECT_EQ(
                first_difference(
                    by_plain, [&](const Point& p) { return brute_predecessor(p, goal, bad_zone); }),
                "");
            Federation by_handle = goal;
            by_handle.predecessorsAvoiding(DBMHandle(zone.data(), n));
            EXPECT_EQ(first_difference(by_handle, by_plain), "");

            Federation by_federation = goal;
            by_federation.predecessorsAvoiding(bad);
            EXPECT_EQ(
                first_difference(by_federation,
                                 [&](const Point& p) { return brute_predecessor(p, goal, bad); }),
                "");
            EXPECT_TRUE(well_formed(by_federation));

            // Inclusion in the predecessors: the set itself, a part of it and
            // something else.
            Federation other = random_federation(gen, n, 2);
            Federation part = by_federation;
            part.intersect(random_matrix(gen, n).data());
            for (const Federation* f : {&by_federation, &part, &other}) {
                bool inside = true;
                for_each_point(n, grid_step(n), kBox, [&](const Point& p) {
                    inside = inside && (!covers(*f, p) || covers(by_federation, p));
                });
                EXPECT_EQ(f->isIncludedInPredecessors(goal, bad), inside);
            }
        }
    }
}

TEST(FederationPredecessors, EmptyArgumentsAndExactInclusion) {
    ZoneGenerator gen(1001);
    const Federation goal = random_federation(gen, 3, 3);
    Federation past = goal;
    past.past();
    Federation f = goal;
    f.predecessorsAvoiding(DBMHandle::empty(3));
    EXPECT_EQ(first_difference(f, past), "");
    f = goal;
    f.predecessorsAvoiding(Federation(3));
    EXPECT_EQ(first_difference(f, past), "");
    Federation none(3);
    none.predecessorsAvoiding(random_matrix(gen, 3).data(), 3);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.isIncludedInPredecessors(goal, Federation(3)));
    EXPECT_FALSE(goal.isIncludedInPredecessors(Federation(3), Federation(3)));

    // y = 0 and 0 <= x <= 2 is the past of the two goal pieces 0 <= x <= 1
    // and 1 <= x <= 2 (with y = 0) together, though of neither alone: the
    // answer needs the exact inclusion, not the member-wise one.
    const auto segment = [](int32_t lo, int32_t hi) {
        Matrix m(9);
        dbm_init_unconstrained(m.data(), 3);
        dbm_constrain(m.data(), 3, 2, 0, dbm_le(0));
        dbm_constrain(m.data(), 3, 1, 0, dbm_le(hi));
        dbm_constrain(m.data(), 3, 0, 1, dbm_le(-lo));
        return m;
    };
    Federation pieces(3);
    pieces.add(segment(0, 1).data());
    pieces.add(segment(1, 2).data());
    const Federation whole(segment(0, 2).data(), 3);
    EXPECT_TRUE(whole.isIncludedInPredecessors(pieces, Federation(3)));
    Matrix far(9);
    dbm_init_unconstrained(far.data(), 3);
    dbm_constrain(far.data(), 3, 0, 1, dbm_le(-5));  // x >= 5
    EXPECT_TRUE(whole.isIncludedInPredecessors(pieces, Federation(far.data(), 3)));
}

}  // namespace
