/*
 * Puts hand-made states into the state sets and checks what add, contains, sweep, release and
 * unpack then report. The exact kinds share one parameterised suite, since they must give the same
 * answers: a state inside a stored zone of its discrete part is covered, a larger one replaces
 * what it contains. A key from a locking add keeps its entry alive until release, even outside the
 * set, and sweep drops entries neither locked nor marked. Further tests take up the reduce switch,
 * shared parts, an add that fails half way, and the convex hull set, which joins zones.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "tests/verifier/storage/state_fixture.h"
#include "verifier/storage/convex_hull_state_set.h"
#include "verifier/storage/dbm_state_set.h"
#include "verifier/storage/shared_state_set.h"
#include "verifier/storage/storage_state_set.h"

namespace {

using storage_test::Shape;

// Answers of add: bit 1 says the state was stored, and 3 adds the bit for a key handed out, for
// which the caller owes a release.
constexpr uint32_t kCovered = 0;
constexpr uint32_t kStored = 1;
constexpr uint32_t kStoredWithKey = 3;

struct Kind {
    const char* name;
    std::function<AbstractStateSet*()> create;
    bool reduce;
};

const Kind kKinds[] = {
    {"StorageReduced", [] { return new StorageStateSet; }, true},
    {"StoragePlain", [] { return new StorageStateSet; }, false},
    {"SharedReduced", [] { return new SharedStateSet; }, true},
    {"SharedPlain", [] { return new SharedStateSet; }, false},
    {"DBMReduced", [] { return new DBMStateSet; }, true},
};

// The behaviour common to the exact kinds: a state is covered when a stored
// entry with its discrete part has a zone that contains its own.
class ExactStateSet : public storage_test::StorageTest, public ::testing::WithParamInterface<Kind> {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        set.reset(configure(GetParam().create(), GetParam().reduce));
    }
    // The set was given the system as a bare pointer, so it is destroyed before the base class
    // drops the system.
    void TearDown() override {
        set.reset();
        StorageTest::TearDown();
    }
    // The set gets the address of the parameter, which ends with this call, so it must read the
    // flag here and now.
    void reuseKeys(bool on) { set->setProperty(pipeline::KEY_REUSE_KEYS, &on); }

    std::unique_ptr<AbstractStateSet> set;
    StateKey key = nullptr;
};

// The arguments of add after the state are whether to lock the entry, where to put the key, and
// whether to mark the entry.
TEST_P(ExactStateSet, EqualOrSmallerStatesAreCovered) {
    EXPECT_EQ(set->add(make({.upper = 5}), false, key, false), kStored);
    EXPECT_EQ(key, nullptr) << "no key asked for, none written";
    EXPECT_EQ(set->add(make({.upper = 5}), true, key, true), kCovered);
    EXPECT_EQ(set->add(make({.upper = 3}), true, key, false), kCovered);
    EXPECT_EQ(set->size(), 1u);
    EXPECT_TRUE(set->contains(make({.lower = 1, .upper = 4})));
    EXPECT_FALSE(set->contains(make({.upper = 6})));
    EXPECT_FALSE(set->contains(make({.a = 1, .upper = 5})));
    EXPECT_FALSE(set->contains(make({.upper = 5, .location = 1})));
    EXPECT_TRUE(set->contains(make({.upper = 5, .m = 4}))) << "meta variables are not compared";

    // The covering add in mark mode marked the stored entry: sweep keeps it.
    set->sweep();
    EXPECT_EQ(set->size(), 1u);
}

TEST_P(ExactStateSet, ALargerZoneReplacesTheStoredEntry) {
    ASSERT_EQ(set->add(make({.upper = 3}), false, key, false), kStored);
    EXPECT_EQ(set->add(make({.upper = 8}), true, key, false), kStoredWithKey);
    EXPECT_EQ(set->size(), 1u);
    EXPECT_EQ(set->liveEntries(), 1u) << "the unlocked entry was freed";
    SymbolicState* out = make({.a = 7});
    set->unpack(key, out);
    EXPECT_EQ(upperOf(*out), 8);
    set->release(key);
}

TEST_P(ExactStateSet, UnpackRestoresTheStoredState) {
    SymbolicState* state = make({.a = 4, .lower = 2, .upper = 6, .location = 1, .m = 9});
    state->traceId = 17;
    state->storeFlag = 1;
    ASSERT_EQ(set->add(state, true, key, false), kStoredWithKey);
    SymbolicState* out = make({});
    set->unpack(key, out);
    EXPECT_TRUE(out->equal(*state));
    EXPECT_EQ(out->getLocation(0), locationB);
    EXPECT_EQ(out->getMetaVariables()[0], 9);
    EXPECT_EQ(out->traceId, 17);
    EXPECT_EQ(out->storeFlag, 1u);

    // A state differing only in its meta variables is the same entry.
    EXPECT_EQ(
        set->add(make({.a = 4, .lower = 2, .upper = 6, .location = 1, .m = 1}), false, key, false),
        kCovered);
    set->unpack(key, out);
    EXPECT_EQ(out->getMetaVariables()[0], 9);
    set->release(key);
}

TEST_P(ExactStateSet, ACheaperStateInsideIsStoredBeside) {
    SymbolicState::setCostFunction([](const SymbolicState* s) { return s->getMetaVariables()[0]; });
    // The cost is m. The stored [0, 8] costs 5, so it does not cover [0, 3] at cost 2, and both
    // are kept.
    ASSERT_EQ(set->add(make({.upper = 8, .m = 5}), false, key, false), kStored);
    EXPECT_EQ(set->add(make({.upper = 3, .m = 2}), true, key, false), kStoredWithKey);
    EXPECT_EQ(set->size(), 2u);
    // [0, 8] contains the zone but costs 5, more than 3; the entry at cost 2 is cheap enough but
    // ends at 3. At cost 6, in the next check, [0, 8] covers it.
    EXPECT_FALSE(set->contains(make({.upper = 4, .m = 3})));
    EXPECT_TRUE(set->contains(make({.upper = 4, .m = 6})));
    // A larger but dearer state replaces neither: it is stored beside them.
    EXPECT_EQ(set->add(make({.upper = 9, .m = 9}), false, key, false), kStored);
    EXPECT_EQ(set->size(), 3u);
    // A state as large and cheaper replaces the dear entries it contains and
    // keeps the cheaper one.
    EXPECT_EQ(set->add(make({.upper = 9, .m = 5}), false, key, false), kStored);
    // [0, 9] at cost 5 takes the place of [0, 8] at 5 and [0, 9] at 9, while [0, 3] at 2 stays: 3
    // - 2 + 1 = 2.
    EXPECT_EQ(set->size(), 2u);
    EXPECT_TRUE(set->contains(make({.upper = 3, .m = 2})));
    EXPECT_FALSE(set->contains(make({.upper = 8, .m = 4})));
    set->release(key);
}

TEST_P(ExactStateSet, WithKeyReuseAReplacedHeldEntryForwardsItsKey) {
    reuseKeys(true);
    StateKey old = nullptr;
    ASSERT_EQ(set->add(make({.upper = 3}), true, old, false), kStoredWithKey);
    // A non-null value put here beforehand shows that add itself writes the null checked below.
    key = &key;
    EXPECT_EQ(set->add(make({.upper = 8}), true, key, false), kStored);
    EXPECT_EQ(key, nullptr);
    // The old key now leads to the replacement, which holds [0, 8]; that is why the locking add
    // handed out no second key.
    EXPECT_TRUE(set->isStored(old));
    SymbolicState* out = make({});
    set->unpack(old, out);
    EXPECT_EQ(upperOf(*out), 8);
    EXPECT_EQ(set->liveEntries(), 2u);
    set->release(old);
    EXPECT_EQ(set->liveEntries(), 1u) << "the forwarding entry is freed on the way";
    set->sweep();
    EXPECT_EQ(set->size(), 0u) << "the replacement was unlocked";
}

TEST_P(ExactStateSet, WithoutKeyReuseAReplacedHeldEntryWaitsOutside) {
    StateKey old = nullptr;
    ASSERT_EQ(set->add(make({.upper = 3}), true, old, true), kStoredWithKey);
    EXPECT_EQ(set->add(make({.upper = 8}), false, key, false), kStored);
    // Without reuse the held entry leaves the set but lives on for its key, which makes one entry
    // stored and two alive until the release.
    EXPECT_FALSE(set->isStored(old));
    set->sweep();
    EXPECT_EQ(set->size(), 1u) << "the replacement inherits the mark";
    EXPECT_EQ(set->liveEntries(), 2u);
    set->remove(old);  // not in the set: nothing happens
    EXPECT_EQ(set->size(), 1u);
    set->release(old);
    EXPECT_EQ(set->liveEntries(), 1u);
}

TEST_P(ExactStateSet, SweepKeepsLockedAndMarkedEntries) {
    StateKey locked = nullptr;
    set->add(make({.a = 1}), true, locked, false);
    set->add(make({.a = 2}), false, key, true);
    set->add(make({.a = 3}), false, key, false);
    set->add(make({.a = 4}), false, key, false);
    set->sweep();
    EXPECT_EQ(set->size(), 2u);
    std::set<int32_t> left;
    // Keys from an enumerator carry no lock, so they need no release; collecting into a std::set
    // keeps the check independent of the order of enumeration.
    base::Ref<Enumerator<StateKey>> entries(set->enumerate());
    SymbolicState* out = make({});
    while (entries->next(key)) {
        set->unpack(key, out);
        left.insert(out->getVariables()[0]);
    }
    EXPECT_EQ(left, (std::set<int32_t>{1, 2}));
    set->release(locked);
    set->sweep();
    EXPECT_EQ(set->size(), 1u);
}

TEST_P(ExactStateSet, EnumerationFollowsTheBuckets) {
    for (int32_t a = 0; a < 9; ++a) set->add(make({.a = a}), false, key, false);
    base::Ref<Enumerator<StateKey>> entries(set->enumerate());
    uint32_t count = 0;
    while (entries->next(key)) ++count;
    EXPECT_EQ(count, 9u);
    EXPECT_FALSE(entries->next(key));
    std::unique_ptr<StateSet<StateKey>> copy(set->clone());
    // The clone gets just initialise, without the properties that configure sets, and must still
    // take states. a = 3 is in the original, so storing it here shows that the copy has no entries
    // in common with it.
    copy->initialise();
    EXPECT_EQ(copy->size(), 0u);
    EXPECT_EQ(copy->add(make({.a = 3}), false, key, false), kStored);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExactStateSet, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

using StorageStateSetTest = storage_test::StorageTest;

TEST_F(StorageStateSetTest, ReduceChangesOnlyWhileNothingIsStored) {
    std::unique_ptr<StorageStateSet> set(configure(new StorageStateSet, true));
    EXPECT_EQ(set->discreteStorage()->length(0), 0u);
    const bool plain = false;
    set->setProperty(pipeline::KEY_REDUCE, &plain);
    EXPECT_FALSE(set->isReduced());
    ASSERT_NE(set->zoneStorage(), nullptr) << "the stores of an initialised set are made again";
    StateKey key = nullptr;
    set->add(make({.upper = 2}), true, key, false);
    // remove takes the entry out of the set, but the key keeps it alive in the stores, so the set
    // is empty and the switch is still refused.
    set->remove(key);
    const bool reduced = true;
    set->setProperty(pipeline::KEY_REDUCE, &reduced);
    EXPECT_FALSE(set->isReduced()) << "a held key still points into the stores";
    set->release(key);
    set->setProperty(pipeline::KEY_REDUCE, &reduced);
    EXPECT_TRUE(set->isReduced());
    EXPECT_EQ(set->add(make({.upper = 2}), false, key, false), kStored);
}

TEST_F(StorageStateSetTest, SharedPartsGoWithTheirLastEntry) {
    std::unique_ptr<SharedStateSet> set(configure(new SharedStateSet));
    StateKey key = nullptr;
    set->add(make({.a = 1, .upper = 2}), false, key, false);
    set->add(make({.a = 2, .upper = 2}), false, key, false);
    EXPECT_EQ(set->internedCount(), 5u) << "one location vector, one zone, one meta, two values";
    set->sweep();
    EXPECT_EQ(set->internedCount(), 0u);
}

// A kind whose next pack fails as an exhausted allocator would.
template <typename Kind>
class FailingPack : public Kind {
  public:
    bool failNext = false;

  protected:
    // add calls this for the entry it is about to make. The flag is cleared before the throw, so
    // one add fails and a repeat goes through.
    StateSetEntry* pack(SymbolicState* state) override {
        if (failNext) {
            failNext = false;
            throw std::bad_alloc();
        }
        return Kind::pack(state);
    }
};

template <typename Kind>
class FailedPack : public storage_test::StorageTest {};
using ExactKinds = ::testing::Types<StorageStateSet, SharedStateSet, DBMStateSet>;
TYPED_TEST_SUITE(FailedPack, ExactKinds);

// An add that runs out of memory while making its entry leaves every entry
// it would have replaced in the set, held keys where they were; the same
// add then succeeds. Ten zones of one part (a group in the storage set),
// the larger state covers five of them.
TYPED_TEST(FailedPack, LosesNoReplacedEntry) {
    const bool reuseKeys = true;
    std::unique_ptr<FailingPack<TypeParam>> set(
        this->configure(new FailingPack<TypeParam>, true, reuseKeys));
    std::vector<StateKey> keys(10);
    for (int32_t k = 0; k < 10; ++k) {
        // The zones [0, 1], [2, 3] up to [18, 19] are disjoint, so none covers another. Only k =
        // 2, which is [4, 5], is locked and yields a key.
        ASSERT_EQ(set->add(this->make({.lower = 2 * k, .upper = 2 * k + 1}), k == 2, keys[k], false),
                  k == 2 ? kStoredWithKey : kStored);
    }
    const StateKey held = keys[2];
    StateKey key = nullptr;
    set->failNext = true;
    // [0, 9] contains the zones k = 0 to 4, the held one among them. The add asks for a mark so
    // that the check further down can tell that none was left behind.
    EXPECT_THROW(set->add(this->make({.lower = 0, .upper = 9}), false, key, true),
                 std::bad_alloc);
    EXPECT_EQ(set->size(), 10u);
    for (int32_t k = 0; k < 10; ++k) {
        EXPECT_TRUE(set->contains(this->make({.lower = 2 * k, .upper = 2 * k + 1}))) << k;
    }
    EXPECT_TRUE(set->isStored(held));
    EXPECT_FALSE(set->isMarked(held)) << "the failed add marked nothing";

    ASSERT_EQ(set->add(this->make({.lower = 0, .upper = 9}), false, key, false), kStored);
    // Five of the ten entries are replaced by one: 10 - 5 + 1 = 6.
    EXPECT_EQ(set->size(), 6u);
    EXPECT_TRUE(set->isStored(held)) << "the new entry took over the held key";
    SymbolicState* out = this->make({});
    set->unpack(held, out);
    EXPECT_EQ(this->upperOf(*out), 9);
    set->release(held);
}

using ConvexHullTest = storage_test::StorageTest;

TEST_F(ConvexHullTest, IncomparableZonesAreJoined) {
    std::unique_ptr<ConvexHullStateSet> set(configure(new ConvexHullStateSet));
    StateKey key = nullptr;
    ASSERT_EQ(set->add(make({.lower = 0, .upper = 3}), false, key, false), kStored);

    SymbolicState* probe = make({.lower = 2, .upper = 6});
    // A false answer still changes the argument: [2, 6] joined with the stored [0, 3] is [0, 6],
    // so a caller cannot count on the zone it passed in.
    EXPECT_FALSE(set->contains(probe));
    EXPECT_EQ(upperOf(*probe), 6);
    EXPECT_EQ(testnet::entry(*probe, 0, 1), dbm_le(0)) << "widened to the union";

    SymbolicState* state = make({.lower = 2, .upper = 6});
    StateKey first = nullptr;
    EXPECT_EQ(set->add(state, true, first, false), kStoredWithKey);
    EXPECT_EQ(testnet::entry(*state, 0, 1), dbm_le(0)) << "the state becomes the union";
    // [5, 7] joined with [0, 6] is [0, 7]. The key is written although the answer lacks the key
    // bit, so no second release is owed.
    EXPECT_EQ(set->add(make({.lower = 5, .upper = 7}), true, key, false), kStored)
        << "the entry is locked already";
    EXPECT_EQ(key, first);
    EXPECT_EQ(set->size(), 1u);
    SymbolicState* out = make({});
    set->unpack(first, out);
    EXPECT_EQ(upperOf(*out), 7);
    EXPECT_TRUE(set->contains(make({.lower = 1, .upper = 6})));
    EXPECT_EQ(set->add(make({.upper = 9}), false, key, false), kStored) << "a larger zone replaces";
    set->unpack(first, out);
    EXPECT_EQ(upperOf(*out), 9);
    set->release(first);
}

}  // namespace
