// The simulation test against its definition: Z is simulated by Z' when for
// every valuation v of Z some v' of Z' has v' <=LU-simulating v, that is for
// every clock x: v'(x) < v(x) only above L(x), and v'(x) > v(x) only when
// v(x) is above U(x). The valuations of Z are a grid fine enough to meet
// every region the constants make; for each, the valuations that simulate it
// form a box, and Z' meets the box or not (a constrained, closed matrix in
// eighths of a unit).

#include <gtest/gtest.h>

#include <vector>

#include "dbm/constrain.h"
#include "dbm/max_constants.h"
#include "dbm/relation.h"
#include "dbm/simulation.h"
#include "tests/dbm/encoded_fixtures.h"
#include "tests/dbm/lane_widths.h"
#include "tests/dbm/zone_oracle.h"

namespace {

using namespace zone_oracle;

using Matrix = std::vector<dbm_bound_t>;
using Constants = std::vector<int32_t>;

// Each clock over the constants (at most 4) and the differences the zones
// bound (at most 6), with room for the order of the others.
int pointBox(uint32_t n) {
    return (n <= 3 ? 12 : 9) * kUnit;
}

// Z' scaled to eighths.
Matrix scaled(const Matrix& m) {
    Matrix out(m);
    for (dbm_bound_t& b : out) {
        if (b != dbm_infinity) b = dbm_bound(dbm_bound_constant(b) * kUnit, dbm_bound_is_strict(b));
    }
    return out;
}

// Whether some valuation of the scaled Z' simulates p (in eighths). A
// negative constant is none.
bool someSimulates(const Point& p, const Matrix& other8, uint32_t n, const Constants& lower,
                   const Constants& upper) {
    Matrix m(other8);
    for (uint32_t x = 1; x < n; ++x) {
        const int v = p[x];
        const bool aboveLower = lower[x] < 0 || v > lower[x] * kUnit;
        const bool aboveUpper = upper[x] < 0 || v > upper[x] * kUnit;
        // From below: down to just above L(x), or not below v at all.
        if (!aboveLower) {
            if (!dbm_constrain(m.data(), n, 0, x, dbm_le(-v))) return false;
        } else if (lower[x] >= 0) {
            if (!dbm_constrain(m.data(), n, 0, x, dbm_lt(-lower[x] * kUnit))) return false;
        }
        // From above: anywhere once v is above U(x), else not above v.
        if (!aboveUpper && !dbm_constrain(m.data(), n, x, 0, dbm_le(v))) return false;
    }
    return true;
}

bool simulatedByDefinition(const Matrix& z, const Matrix& other, uint32_t n, const Constants& lower,
                           const Constants& upper) {
    const Matrix other8 = scaled(other);
    bool simulated = true;
    for_each_point(n, kQuarter, pointBox(n), [&](const Point& p) {
        if (simulated && in_dbm(p, z.data(), n) && !someSimulates(p, other8, n, lower, upper)) {
            simulated = false;
        }
    });
    return simulated;
}

// With small constants, bounds meet the constants exactly, where the
// strictness of each test decides.
bool smallConstants = false;

Matrix randomZone(ZoneGenerator& gen, uint32_t n) {
    Matrix m(n * n);
    for (;;) {
        Zone zone = gen.random_zone(n, gen.uniform(0, 2) != 0);
        for (Constraint& k : zone) k.c = smallConstants ? k.c / 2 : k.c * 3 / 2;
        if (build_dbm(zone, n, m.data())) return m;
    }
}

// Often a loosened or tightened copy of z, so that both answers come up.
Matrix relatedZone(ZoneGenerator& gen, const Matrix& z, uint32_t n) {
    if (gen.uniform(0, 2) == 0) return randomZone(gen, n);
    for (;;) {
        Matrix m(z);
        const int changes = gen.uniform(1, 2);
        for (int k = 0; k < changes; ++k) {
            const uint32_t i = static_cast<uint32_t>(gen.uniform(0, static_cast<int>(n) - 1));
            uint32_t j = static_cast<uint32_t>(gen.uniform(0, static_cast<int>(n) - 2));
            if (j >= i) ++j;
            dbm_bound_t& b = m[i * n + j];
            const int step = gen.uniform(-3, 3);
            b = b == dbm_infinity ? dbm_le(gen.uniform(0, 6)) : b + 2 * step;
            if (gen.uniform(0, 4) == 0) b = dbm_infinity;
        }
        // Closed again from its own constraints.
        Matrix closed(n * n);
        dbm_init_unconstrained(closed.data(), n);
        bool empty = false;
        for (uint32_t i = 0; i < n && !empty; ++i) {
            for (uint32_t j = 0; j < n && !empty; ++j) {
                if (i != j && m[i * n + j] != dbm_infinity) {
                    empty = !dbm_constrain(closed.data(), n, i, j, m[i * n + j]);
                }
            }
        }
        if (!empty) return closed;
    }
}

// Negative entries are no constant; a few large ones, many small.
Constants randomConstants(ZoneGenerator& gen, uint32_t n) {
    Constants c(n);
    c[0] = gen.uniform(0, 3);  // ignored: the reference clock's are 0
    for (uint32_t x = 1; x < n; ++x) {
        const int shape = gen.uniform(0, 5);
        c[x] = shape == 0   ? -1
               : shape == 1 ? dbm_no_max_constant
                            : gen.uniform(0, smallConstants ? 2 : 4);
    }
    return c;
}

// The grid of valuations makes each pair cost thousands of closures, which
// the sanitizers make slow: there a fifth of the pairs.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPairShare = 5;
#else
constexpr int kPairShare = 1;
#endif

struct Size {
    uint32_t n;
    int pairs;
    bool small;
};

// Constants handed over when asked for, counting the times.
struct LazyConstants : dbm_lazy_lu_t {
    LazyConstants(const Constants& lowerConstants, const Constants& upperConstants)
        : dbm_lazy_lu_t{nullptr, nullptr, &bringThem},
          lowers(lowerConstants),
          uppers(upperConstants) {}
    static void bringThem(dbm_lazy_lu_t* constants) {
        auto* self = static_cast<LazyConstants*>(constants);
        self->lower = self->lowers.data();
        self->upper = self->uppers.data();
        ++self->brought;
    }
    const Constants& lowers;
    const Constants& uppers;
    int brought = 0;
};

// The keys follow the floor: where z is simulated by other, each entry of
// other's floor reaches z's (below every bound where no witness can be), so
// no key of z exceeds other's; the same the other way round. ruledOut: the
// keys tell that neither simulates the other.
struct KeyCheck {
    bool failure = false;
    bool ruledOut = false;
};

KeyCheck checkKeys(const Matrix& z, const Matrix& other, uint32_t n, const Constants& lower,
                   const Constants& upper, bool simulated, bool simulatedBack) {
    KeyCheck check;
    Matrix zFloor(n * n);
    Matrix otherFloor(n * n);
    dbm_simulation_floor(z.data(), n, lower.data(), upper.data(), zFloor.data());
    dbm_simulation_floor(other.data(), n, lower.data(), upper.data(), otherFloor.data());
    const dbm_simulation_keys_t zKeys =
        dbm_simulation_keys(z.data(), n, lower.data(), upper.data());
    const dbm_simulation_keys_t otherKeys =
        dbm_simulation_keys(other.data(), n, lower.data(), upper.data());
    auto floorFollows = [n](const Matrix& below, const Matrix& above) {
        for (uint32_t y = 0; y < n; ++y) {
            for (uint32_t x = 0; x < n; ++x) {
                if (x != y && below[y * n + x] > above[y * n + x]) return false;
            }
        }
        return true;
    };
    if (simulated) {
        EXPECT_TRUE(floorFollows(zFloor, otherFloor));
        EXPECT_TRUE(dbm_simulation_keys_at_most(zKeys, otherKeys));
        check.failure =
            !floorFollows(zFloor, otherFloor) || !dbm_simulation_keys_at_most(zKeys, otherKeys);
    }
    if (simulatedBack) {
        EXPECT_TRUE(floorFollows(otherFloor, zFloor)) << "back";
        EXPECT_TRUE(dbm_simulation_keys_at_most(otherKeys, zKeys)) << "back";
        check.failure = check.failure || !floorFollows(otherFloor, zFloor) ||
                        !dbm_simulation_keys_at_most(otherKeys, zKeys);
    }
    // The finer keys halve each run of the eight: they follow simulation
    // as the eight do, and each pair of them sums to its run's key.
    const dbm_simulation_fine_keys_t zFine =
        dbm_simulation_fine_keys(z.data(), n, lower.data(), upper.data());
    const dbm_simulation_fine_keys_t otherFine =
        dbm_simulation_fine_keys(other.data(), n, lower.data(), upper.data());
    auto fineAtMost = [](const dbm_simulation_fine_keys_t& a, const dbm_simulation_fine_keys_t& b) {
        for (uint32_t k = 0; k < dbm_simulation_fine_key_count; ++k) {
            if (a.key[k] > b.key[k]) return false;
        }
        return true;
    };
    for (uint32_t k = 0; k < dbm_simulation_key_count; ++k) {
        EXPECT_EQ(int64_t{zFine.key[2 * k]} + zFine.key[2 * k + 1], zKeys.key[k]) << k;
    }
    if (simulated) EXPECT_TRUE(fineAtMost(zFine, otherFine));
    if (simulatedBack) EXPECT_TRUE(fineAtMost(otherFine, zFine)) << "back";
    check.failure = check.failure || (simulated && !fineAtMost(zFine, otherFine)) ||
                    (simulatedBack && !fineAtMost(otherFine, zFine));
    check.ruledOut = !dbm_simulation_keys_may_relate(zKeys, otherKeys);
    return check;
}

class Simulation : public ::testing::TestWithParam<Size> {};

TEST_P(Simulation, AgreesWithItsDefinition) {
    const uint32_t n = GetParam().n;
    smallConstants = GetParam().small;
    ZoneGenerator gen(1000 + n + (smallConstants ? 100 : 0));
    int simulated = 0;
    int notSimulated = 0;
    int refutations = 0;
    int simulatedBack = 0;
    int notSimulatedBack = 0;
    int aroundRefutations = 0;
    encoded_fixtures::RecordingAllocator writer;
    const int pairs = GetParam().pairs / kPairShare;
    for (int pair = 0; pair < pairs; ++pair) {
        const Matrix z = randomZone(gen, n);
        const Matrix other = relatedZone(gen, z, n);
        const Constants lower = randomConstants(gen, n);
        const Constants upper = randomConstants(gen, n);
        const bool expected = simulatedByDefinition(z, other, n, lower, upper);
        ASSERT_EQ(dbm_is_simulated_lu(z.data(), other.data(), n, lower.data(), upper.data()),
                  expected)
            << "pair " << pair;
        (expected ? simulated : notSimulated)++;
        if (dbm_is_subset(z.data(), other.data(), n)) {
            EXPECT_TRUE(expected) << "inclusion is a simulation, pair " << pair;
        }
        const bool back =
            dbm_is_simulated_lu(other.data(), z.data(), n, lower.data(), upper.data());
        const dbm_relation_t relation =
            dbm_relation_lu(z.data(), other.data(), n, lower.data(), upper.data());
        EXPECT_EQ(relation,
                  (expected ? dbm_relation_subset : 0u) | (back ? dbm_relation_superset : 0u));
        // Through the floor of z, with any group of entries looked at first,
        // and through its rows one by one.
        Matrix floor(n * n);
        dbm_simulation_floor(z.data(), n, lower.data(), upper.data(), floor.data());
        uint32_t hint = static_cast<uint32_t>(pair) % (n * n + 2);
        EXPECT_EQ(dbm_reaches_floor(other.data(), floor.data(), n, &hint), expected)
            << "pair " << pair;
        // Entry by entry where other lies below z, asking for the constants
        // only when it lies below somewhere.
        LazyConstants asked(lower, upper);
        EXPECT_EQ(dbm_is_simulated_lazy(z.data(), other.data(), n, &asked), expected)
            << "pair " << pair;
        EXPECT_EQ(asked.brought, dbm_is_subset(z.data(), other.data(), n) ? 0 : 1)
            << "pair " << pair;
        // The constraints of other's minimal graph refute only what is so,
        // show z inside only where it is, and refute often enough to spare
        // decoding.
        const uint32_t* block = writer.write(other, n, true, pair % 2 == 0, 0);
        LazyConstants constants(lower, upper);
        const dbm_relation_t shown = dbm_encoded_simulation(z.data(), n, &constants, block);
        if (shown == dbm_relation_different) {
            EXPECT_FALSE(expected) << "pair " << pair;
            ++refutations;
        } else if (shown == dbm_relation_subset) {
            EXPECT_TRUE(dbm_is_subset(z.data(), other.data(), n)) << "pair " << pair;
        } else {
            EXPECT_EQ(shown, dbm_relation_undecided) << "pair " << pair;
        }
        // The constants are asked for at most once, and only when z is not
        // inside.
        EXPECT_LE(constants.brought, shown == dbm_relation_subset ? 0 : 1) << "pair " << pair;
        if (shown == dbm_relation_different) {
            EXPECT_EQ(constants.brought, 1) << "pair " << pair;
        }
        // The other way round, row 0 of other's closed form worked out from
        // its stored constraints: a refutation only where z does not
        // simulate other.
        Matrix row(n);
        LazyConstants aroundConstants(lower, upper);
        const dbm_relation_t around =
            dbm_encoded_simulated_by(z.data(), n, &aroundConstants, block, row.data());
        (back ? simulatedBack : notSimulatedBack)++;
        if (around == dbm_relation_different) {
            EXPECT_FALSE(back) << "pair " << pair;
            ++aroundRefutations;
        } else {
            EXPECT_EQ(around, dbm_relation_undecided) << "pair " << pair;
        }
        // The keys never rule out a simulation either way (how many pairs
        // they rule out is asked below, of more pairs).
        ASSERT_FALSE(checkKeys(z, other, n, lower, upper, expected, back).failure)
            << "pair " << pair;
    }
    EXPECT_GT(simulated, pairs / 8);
    EXPECT_GT(notSimulated, pairs / 8);
    // (One clock is too few for a minimal graph to be kept.)
    if (n > 2) {
        EXPECT_GT(refutations, notSimulated / 4);
        // (Few constraints are stored of four clocks or fewer.)
        EXPECT_GT(aroundRefutations, notSimulatedBack / 10);
    }
    EXPECT_GT(simulatedBack, pairs / 8);
}

// Beyond the dimensions the grid of valuations can afford, the floor, the
// stored constraints and the keys against the witness test itself, which
// the table above checks against the definition: rows longer and shorter
// than the lanes, and matrices whose entries end inside a group of lanes.
// The keys rule out at least a quarter of the pairs where neither zone
// simulates the other.
TEST(SimulationFloor, AgreesWithTheWitnessTestInLargerDimensions) {
    smallConstants = false;
    encoded_fixtures::RecordingAllocator writer;
    for (const uint32_t n : {5u, 6u, 7u, 9u, 12u, 17u, 31u}) {
        ZoneGenerator gen(2000 + n);
        int simulated = 0;
        int notSimulated = 0;
        int simulatedBack = 0;
        int notSimulatedBack = 0;
        int aroundRefutations = 0;
        int rowsFilled = 0;
        int keysRuledOut = 0;
        int unrelated = 0;
        for (int pair = 0; pair < 300; ++pair) {
            const Matrix z = randomZone(gen, n);
            const Matrix other = relatedZone(gen, z, n);
            const Constants lower = randomConstants(gen, n);
            const Constants upper = randomConstants(gen, n);
            const bool expected =
                dbm_is_simulated_lu(z.data(), other.data(), n, lower.data(), upper.data());
            (expected ? simulated : notSimulated)++;
            const int start = gen.uniform(0, static_cast<int>(n * n + 8));
            Matrix floor(n * n);
            on_each_lane_width([&] {
                dbm_simulation_floor(z.data(), n, lower.data(), upper.data(), floor.data());
                uint32_t hint = static_cast<uint32_t>(start);
                ASSERT_EQ(dbm_reaches_floor(other.data(), floor.data(), n, &hint), expected)
                    << "dimension " << n << ", pair " << pair;
                // Where an entry below the floor was found comes first next time.
                if (!expected) {
                    ASSERT_FALSE(dbm_reaches_floor(other.data(), floor.data(), n, &hint));
                }
                LazyConstants asked(lower, upper);
                ASSERT_EQ(dbm_is_simulated_lazy(z.data(), other.data(), n, &asked), expected)
                    << "dimension " << n << ", pair " << pair;
                ASSERT_EQ(asked.brought, dbm_is_subset(z.data(), other.data(), n) ? 0 : 1);
            });
            const uint32_t* block = writer.write(other, n, true, pair % 2 == 0, 0);
            LazyConstants constants(lower, upper);
            const dbm_relation_t shown = dbm_encoded_simulation(z.data(), n, &constants, block);
            if (shown == dbm_relation_different) {
                EXPECT_FALSE(expected);
            } else if (shown == dbm_relation_subset) {
                EXPECT_TRUE(dbm_is_subset(z.data(), other.data(), n));
            }
            Matrix row(n);
            LazyConstants aroundConstants(lower, upper);
            const bool back =
                dbm_is_simulated_lu(other.data(), z.data(), n, lower.data(), upper.data());
            bool filled = false;
            const dbm_relation_t around =
                dbm_encoded_simulated_by(z.data(), n, &aroundConstants, block, row.data(), &filled);
            if (around == dbm_relation_different) {
                EXPECT_FALSE(back) << "dimension " << n << ", pair " << pair;
                ++aroundRefutations;
            }
            // Row 0 once worked out is other's, and given again it answers
            // alike without working anything out.
            if (filled) {
                EXPECT_EQ(row, Matrix(other.begin(), other.begin() + n))
                    << "dimension " << n << ", pair " << pair;
                ++rowsFilled;
            }
            LazyConstants givenConstants(lower, upper);
            EXPECT_EQ(
                dbm_encoded_simulated_by_row(z.data(), n, &givenConstants, block, other.data()),
                around)
                << "dimension " << n << ", pair " << pair;
            (back ? simulatedBack : notSimulatedBack)++;
            const KeyCheck keys = checkKeys(z, other, n, lower, upper, expected, back);
            ASSERT_FALSE(keys.failure) << "dimension " << n << ", pair " << pair;
            keysRuledOut += keys.ruledOut ? 1 : 0;
            unrelated += !expected && !back ? 1 : 0;
        }
        EXPECT_GE(keysRuledOut * 4, unrelated) << "dimension " << n;
        EXPECT_GT(unrelated, 0) << "dimension " << n;
        EXPECT_GT(simulated, 30) << "dimension " << n;
        EXPECT_GT(notSimulated, 30) << "dimension " << n;
        EXPECT_GT(simulatedBack, 30) << "dimension " << n;
        EXPECT_GT(aroundRefutations, 0) << "dimension " << n;
        EXPECT_GT(rowsFilled, 0) << "dimension " << n;
    }
}

// The zones a discrete part holds side by side: from one zone, one copy in
// which the clocks of one process have run longer (their lower bounds
// raised) and one in which those of another process have (each process
// with three clocks declared together). Where neither simulates the other,
// the keys rule out nearly every pair: the rises of one process's clocks
// are not summed with those of another's.
TEST(SimulationKeys, TellApartZonesWhereDifferentProcessesRanLonger) {
    smallConstants = false;
    constexpr uint32_t kProcesses = 4;
    constexpr uint32_t kClocks = 3;
    constexpr uint32_t n = 1 + kProcesses * kClocks;
    ZoneGenerator gen(4242);
    const Constants lower(n, 24);
    const Constants upper(n, 24);
    // The base zone with the lower bounds of process p's clocks raised.
    auto later = [&](const Matrix& base, uint32_t p, Matrix& out) {
        out = base;
        for (uint32_t c = 0; c < kClocks; ++c) {
            const uint32_t x = 1 + p * kClocks + c;
            const dbm_bound_t raised = out[x] - 2 * gen.uniform(1, 4);
            if (!dbm_constrain(out.data(), n, 0, x, raised)) return false;
        }
        return true;
    };
    int unrelated = 0;
    int ruledOut = 0;
    for (int pair = 0; pair < 400; ++pair) {
        const Matrix base = randomZone(gen, n);
        const auto p = static_cast<uint32_t>(gen.uniform(0, kProcesses - 1));
        const uint32_t q = (p + static_cast<uint32_t>(gen.uniform(1, kProcesses - 1))) % kProcesses;
        Matrix z;
        Matrix other;
        if (!later(base, p, z) || !later(base, q, other)) continue;
        const bool simulated =
            dbm_is_simulated_lu(z.data(), other.data(), n, lower.data(), upper.data());
        const bool back =
            dbm_is_simulated_lu(other.data(), z.data(), n, lower.data(), upper.data());
        const KeyCheck keys = checkKeys(z, other, n, lower, upper, simulated, back);
        ASSERT_FALSE(keys.failure) << "pair " << pair;
        if (simulated || back) continue;
        ++unrelated;
        ruledOut += keys.ruledOut ? 1 : 0;
    }
    EXPECT_GT(unrelated, 100);
    EXPECT_GE(ruledOut * 10, unrelated * 9);
}

INSTANTIATE_TEST_SUITE_P(Dimensions, Simulation,
                         ::testing::Values(Size{2, 400, false}, Size{3, 800, false},
                                           Size{4, 150, false}, Size{3, 800, true},
                                           Size{4, 150, true}),
                         [](const auto& info) {
                             return "Dim" + std::to_string(info.param.n) +
                                    (info.param.small ? "SmallConstants" : "");
                         });

}  // namespace
