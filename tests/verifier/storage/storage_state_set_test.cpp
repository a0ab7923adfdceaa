// The storage set finds its entries through discrete groups instead of the
// chained table, but must decide everything as that table would: here it
// runs side by side with a set on the chained table through the same random
// adds, removals, releases and sweeps, and every answer, key and
// enumeration must agree. The shared set, which keeps the zones of waiting
// entries as matrices and compares stored ones on their constraints first,
// runs the same course. Then, the work of one discrete part with many zones:
// counted comparisons, not a scan of all of them.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "tests/verifier/storage/state_fixture.h"
#include "dbm/closure.h"
#include "verifier/storage/dbm_state_set.h"
#include "verifier/storage/location_lu_bounds.h"
#include "verifier/storage/shared_state_set.h"
#include "verifier/storage/storage_state_set.h"

namespace {

using storage_test::Shape;

struct Setting {
    const char* name;
    bool shared;  // the shared set rather than the storage set
    bool reduce;
    bool reuseKeys;
    bool costs;
    bool marks;
    // Bytes of held matrices; 0 keeps the default.
    uint64_t heldBytes;
    // Most adds go to some hundreds of parts that keep about as many zones
    // as make a group, so parts form groups, lose zones to larger ones and
    // share chains with others all along.
    bool midSizedParts = false;
};

const Setting kSettings[] = {
    {"Reduced", false, true, false, false, false, 0},
    {"ReusedKeys", false, true, true, false, false, 0},
    {"PlainFewMatrices", false, false, true, false, false, 1024},
    {"Costs", false, true, true, true, false, 2048},
    {"Marks", false, true, false, false, true, 0},
    {"Shared", true, true, true, false, false, 0},
    {"SharedCosts", true, true, false, true, false, 0},
    {"MidSizedParts", false, true, false, false, false, 0, true},
};

class ChainedTableOrder : public storage_test::StorageTest,
                          public ::testing::WithParamInterface<Setting> {};

TEST_P(ChainedTableOrder, DecidesAndEnumeratesAsTheChainedTable) {
    const Setting& setting = GetParam();
    if (setting.costs) {
        SymbolicState::setCostFunction([](const SymbolicState* s) { return s->getMetaVariables()[0]; });
    }
    std::unique_ptr<AbstractStateSet> subject;
    if (setting.shared) {
        subject.reset(configure(new SharedStateSet, setting.reduce, setting.reuseKeys));
    } else {
        auto* storage = configure(new StorageStateSet, setting.reduce, setting.reuseKeys);
        if (setting.heldBytes != 0) storage->setHeldMatrixBudget(setting.heldBytes);
        subject.reset(storage);
    }
    std::unique_ptr<DBMStateSet> chained(configure(new DBMStateSet, true, setting.reuseKeys));

    std::mt19937 rng(77);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::pair<StateKey, StateKey>> held;
    uint32_t largest = 0;

    auto compareEnumerations = [&] {
        base::Ref<Enumerator<StateKey>> a(subject->enumerate());
        base::Ref<Enumerator<StateKey>> b(chained->enumerate());
        SymbolicState* sa = make({});
        SymbolicState* sb = make({});
        StateKey ka = nullptr;
        StateKey kb = nullptr;
        uint32_t count = 0;
        while (a->next(ka)) {
            ASSERT_TRUE(b->next(kb));
            subject->unpack(ka, sa);
            chained->unpack(kb, sb);
            ASSERT_EQ(sa->traceId, sb->traceId) << "entry " << count;
            ASSERT_TRUE(sa->equal(*sb));
            ++count;
        }
        ASSERT_FALSE(b->next(kb));
        ASSERT_EQ(count, subject->size());
    };

    for (int step = 0; step < 60000; ++step) {
        const int action = pick(0, 99);
        if (action < 80 || held.empty()) {
            // A few discrete parts with many zones, many with a few.
            Shape shape;
            if (setting.midSizedParts) {
                shape.a = pick(0, 9) < 7 ? pick(0, 400) : pick(0, 9000);
            } else {
                shape.a = pick(0, 9) < 4 ? pick(0, 5) : pick(0, 9000);
            }
            shape.location = pick(0, 1);
            shape.lower = pick(0, 30);
            shape.upper = pick(0, 15) == 0 ? -1 : shape.lower + pick(1, 3);
            shape.m = pick(0, 3);
            SymbolicState* sa = make(shape);
            SymbolicState* sb = make(shape);
            sa->traceId = sb->traceId = step;
            const bool lock = pick(0, 9) < 6;
            const bool mark = setting.marks && pick(0, 9) == 0;
            StateKey ka = nullptr;
            StateKey kb = nullptr;
            const uint32_t ra = subject->add(sa, lock, ka, mark);
            const uint32_t rb = chained->add(sb, lock, kb, mark);
            ASSERT_EQ(ra, rb) << "step " << step;
            if ((ra & StateSet<StateKey>::kKeyHandedOut) != 0) held.emplace_back(ka, kb);
        } else if (action < 92) {
            const std::size_t k = static_cast<std::size_t>(pick(0, static_cast<int>(held.size()) - 1));
            ASSERT_EQ(subject->isStored(held[k].first), chained->isStored(held[k].second));
            subject->release(held[k].first);
            chained->release(held[k].second);
            held[k] = held.back();
            held.pop_back();
        } else if (action < 98) {
            const std::size_t k = static_cast<std::size_t>(pick(0, static_cast<int>(held.size()) - 1));
            subject->remove(held[k].first);
            chained->remove(held[k].second);
        } else if (action == 98 && pick(0, 9) == 0) {
            subject->sweep();
            chained->sweep();
        } else if (pick(0, 19) == 0) {
            compareEnumerations();
        }
        ASSERT_EQ(subject->size(), chained->size()) << "step " << step;
        ASSERT_EQ(subject->liveEntries(), chained->liveEntries()) << "step " << step;
        largest = std::max(largest, subject->size());
        if (owned.size() > 4096) {
            // The sets keep no state object.
            for (SymbolicState* state : owned) SymbolicState::release(state);
            owned.clear();
        }
    }
    EXPECT_GT(largest, 8192u) << "the chained table grew at least once";
    compareEnumerations();
    for (const auto& [ka, kb] : held) {
        subject->release(ka);
        chained->release(kb);
    }
    subject->sweep();
    chained->sweep();
    compareEnumerations();
}

INSTANTIATE_TEST_SUITE_P(Settings, ChainedTableOrder, ::testing::ValuesIn(kSettings),
                         [](const auto& info) { return std::string(info.param.name); });

using ManyZones = storage_test::StorageTest;

// One discrete part with a thousand zones, none inside another (x = y in
// [k, k + 2]), then each offered again: every state is compared with a few
// zones, not with the whole part, and each second offer is covered by the
// one comparison with its equal zone.
TEST_F(ManyZones, AnInsertComparesWithAFewZonesOfItsPart) {
    std::unique_ptr<StorageStateSet> set(configure(new StorageStateSet));
    constexpr int32_t kZones = 1000;
    StateKey key = nullptr;
    uint64_t firstRound = 0;
    for (int round = 0; round < 2; ++round) {
        for (int32_t k = 0; k < kZones; ++k) {
            const uint32_t expected = round == 0 ? StateSet<StateKey>::kStored : 0;
            ASSERT_EQ(set->add(make({.lower = k, .upper = k + 2}), false, key, false), expected);
        }
        for (SymbolicState* state : owned) SymbolicState::release(state);
        owned.clear();
        if (round == 0) firstRound = set->zoneComparisons();
    }
    EXPECT_EQ(set->size(), static_cast<uint32_t>(kZones));
    EXPECT_LT(set->zoneComparisons(), 4u * kZones);
    EXPECT_EQ(set->zoneComparisons() - firstRound, static_cast<uint64_t>(kZones));
    // A zone that contains sixty of them replaces them all.
    ASSERT_EQ(set->add(make({.lower = 100, .upper = 161}), false, key, false),
              StateSet<StateKey>::kStored);
    EXPECT_EQ(set->size(), static_cast<uint32_t>(kZones - 60 + 1));
}

// Constants that are the same in every location: x compared only from
// below with 1000, y only from above.
class FixedBounds : public LocationLUBounds {
  public:
    void follow(const SymbolicState&) override {}
    const int32_t* lower() const override { return lowerOf; }
    const int32_t* upper() const override { return upperOf; }

  private:
    const int32_t lowerOf[3] = {0, 1000, -1};
    const int32_t upperOf[3] = {0, -1, 1000};
};

// The state with its zone x in [x, x + 1], y in [y, y + 1].
SymbolicState* boxed(SymbolicState* state, int32_t x, int32_t y) {
    dbm_bound_t* m = region::matrix(state->zone);
    const dbm_bound_t kInf = dbm_infinity;
    const dbm_bound_t bounds[9] = {dbm_le(0),     dbm_le(-x), dbm_le(-y),
                                   dbm_le(x + 1), dbm_le(0),  kInf,
                                   dbm_le(y + 1), kInf,       dbm_le(0)};
    std::copy(bounds, bounds + 9, m);
    EXPECT_TRUE(dbm_close(m, 3));
    return state;
}

// A part with many zones x in [k, k + 1], y in [k, k + 1], which no other
// simulates: a larger upper bound of x goes with a larger lower bound of y.
// A zone that lies inside none of them but that one of them simulates is
// covered; the keys still rule most comparisons out.
TEST_F(ManyZones, KeysNeverRuleOutAZoneThatSimulates) {
    std::unique_ptr<StorageStateSet> set(configure(new StorageStateSet));
    FixedBounds bounds;
    set->setProperty(pipeline::KEY_LU_SIMULATION, &bounds);
    auto box = [&](int32_t x, int32_t y) { return boxed(make({}), x, y); };
    constexpr int32_t kZones = 200;
    StateKey key = nullptr;
    for (int32_t k = 0; k < kZones; ++k) {
        ASSERT_EQ(set->add(box(k, k), false, key, false), StateSet<StateKey>::kStored) << k;
    }
    ASSERT_EQ(set->size(), static_cast<uint32_t>(kZones));
    const uint64_t before = set->zoneComparisons();
    // x as in zone 100, y above it: simulated by zones 100 to 102 only.
    EXPECT_TRUE(set->contains(box(100, 102)));
    EXPECT_EQ(set->add(box(100, 102), false, key, false), 0u);
    EXPECT_FALSE(set->contains(box(100, 99))) << "y lower than any zone that x allows";
    EXPECT_LT(set->zoneComparisons() - before, static_cast<uint64_t>(kZones));
    EXPECT_EQ(set->size(), static_cast<uint32_t>(kZones));
}

// Where covering by simulation is optional (the fastest trace's search), a
// set whose first thousands of decisions inclusion would make alike covers
// by inclusion from then on: a zone that a stored one simulates but does
// not include is stored. Where simulation covered more, or is not
// optional, it stays.
TEST_F(ManyZones, OptionalSimulationStaysOnlyWhereItCoversMore) {
    struct Case {
        const char* name;
        bool optional;
        bool offersOnlySimulated;
        bool simulatedCoveredAfter;
    };
    const Case cases[] = {
        {"optional, offers inside stored zones", true, false, false},
        {"optional, offers only simulated", true, true, true},
        {"not optional, offers inside stored zones", false, false, true},
    };
    auto box = [&](int32_t x, int32_t y) { return boxed(make({}), x, y); };
    // Inside zone k (x below y), so covered by it either way.
    auto inside = [&](int32_t k) {
        SymbolicState* state = box(k, k);
        region::matrix(state->zone)[1 * 3 + 2] = dbm_lt(0);
        EXPECT_TRUE(dbm_close(region::matrix(state->zone), 3));
        return state;
    };
    constexpr int32_t kZones = 200;
    // More decisions than a trial takes.
    constexpr int32_t kRounds = StorageStateSet::kTrialDecisions / kZones + 2;
    for (const Case& c : cases) {
        std::unique_ptr<StorageStateSet> set(configure(new StorageStateSet));
        FixedBounds bounds;
        bounds.setOptional(c.optional);
        set->setProperty(pipeline::KEY_LU_SIMULATION, &bounds);
        StateKey key = nullptr;
        for (int32_t k = 0; k < kZones; ++k) {
            ASSERT_EQ(set->add(box(k, k), false, key, false), StateSet<StateKey>::kStored);
        }
        for (int32_t round = 0; round < kRounds; ++round) {
            for (int32_t k = 0; k < kZones; ++k) {
                SymbolicState* offer = c.offersOnlySimulated ? box(k, k + 2) : inside(k);
                ASSERT_EQ(set->add(offer, false, key, false), 0u) << c.name << ", zone " << k;
            }
            for (SymbolicState* state : owned) SymbolicState::release(state);
            owned.clear();
        }
        EXPECT_EQ(set->add(box(100, 102), false, key, false),
                  c.simulatedCoveredAfter ? 0u : StateSet<StateKey>::kStored)
            << c.name;
        // Zones inside stored ones are covered either way.
        EXPECT_EQ(set->add(inside(7), false, key, false), 0u) << c.name;
        if (c.simulatedCoveredAfter) continue;
        // After a spell of comparisons by inclusion, simulation is tried
        // again.
        const uint64_t spellEnds = set->zoneComparisons() + StorageStateSet::kInclusionSpell;
        for (int32_t k = 0; set->zoneComparisons() < spellEnds; k = (k + 1) % kZones) {
            ASSERT_EQ(set->add(inside(k), false, key, false), 0u) << c.name << ", zone " << k;
            if (owned.size() < 4096) continue;
            for (SymbolicState* state : owned) SymbolicState::release(state);
            owned.clear();
        }
        EXPECT_EQ(set->add(box(100, 103), false, key, false), 0u) << c.name;
    }
}

// Costs that are depths, offered never falling (the shortest trace's
// search): a passed entry whose zone a costlier state's includes goes, as
// every state to come costs at least as much and the new entry covers what
// the old one would; an entry whose key is still out stays, as it goes on
// at its own cost. Without that promise both stay side by side.
TEST_F(ManyZones, DepthCostsDropPassedZonesThatACostlierOneIncludes) {
    SymbolicState::setCostFunction([](const SymbolicState* s) { return s->getMetaVariables()[0]; });
    constexpr uint32_t kStored = StateSet<StateKey>::kStored;
    constexpr uint32_t kHandedOut = StateSet<StateKey>::kKeyHandedOut;
    for (const bool depth : {false, true}) {
        std::unique_ptr<StorageStateSet> set(configure(new StorageStateSet));
        set->setProperty(pipeline::KEY_DEPTH_COSTS, &depth);
        StateKey key = nullptr;
        // Twenty zones at cost 0, enough for a group.
        for (int32_t k = 0; k < 20; ++k) {
            ASSERT_EQ(set->add(make({.lower = k, .upper = k + 2}), false, key, false), kStored);
        }
        StateKey waiting = nullptr;
        ASSERT_EQ(set->add(make({.lower = 40, .upper = 42}), true, waiting, false),
                  kStored | kHandedOut);
        ASSERT_EQ(set->add(make({.lower = 0, .upper = 50, .m = 1}), false, key, false), kStored);
        EXPECT_EQ(set->size(), depth ? 2u : 22u) << depth;
        EXPECT_TRUE(set->isStored(waiting)) << depth;
        // Covered at cost 1, as the dropped zones would have covered it.
        EXPECT_EQ(set->add(make({.lower = 5, .upper = 7, .m = 1}), false, key, false), 0u);
        EXPECT_TRUE(set->contains(make({.lower = 41, .upper = 42, .m = 2})));
        set->release(waiting);
    }
}

// With depth costs a state is covered by a stored one of no higher cost
// that simulates it, as without costs: the zones that simulate each other
// at a lower cost replace the stored one.
TEST_F(ManyZones, DepthCostsCoverBySimulation) {
    SymbolicState::setCostFunction([](const SymbolicState* s) { return s->getMetaVariables()[0]; });
    FixedBounds bounds;
    auto box = [&](int32_t x, int32_t y, int32_t cost) { return boxed(make({.m = cost}), x, y); };
    for (const bool depth : {false, true}) {
        std::unique_ptr<StorageStateSet> set(configure(new StorageStateSet));
        set->setProperty(pipeline::KEY_LU_SIMULATION, &bounds);
        set->setProperty(pipeline::KEY_DEPTH_COSTS, &depth);
        StateKey key = nullptr;
        for (int32_t k = 0; k < 50; ++k) {
            ASSERT_EQ(set->add(box(k, k, 1), false, key, false), StateSet<StateKey>::kStored);
        }
        // Simulated by zone 10 (y above it), not inside it.
        EXPECT_EQ(set->add(box(10, 12, 1), false, key, false),
                  depth ? 0u : StateSet<StateKey>::kStored)
            << depth;
        if (!depth) continue;
        EXPECT_EQ(set->add(box(10, 12, 0), false, key, false), StateSet<StateKey>::kStored);
        // Zone 10 simulates the new one and the new one zone 10, at a lower
        // cost: zone 10 goes, and so does the zone of cost 0 that it
        // simulates.
        EXPECT_EQ(set->add(box(10, 10, 0), false, key, false), StateSet<StateKey>::kStored);
        EXPECT_EQ(set->size(), 50u);
    }
}

}  // namespace

