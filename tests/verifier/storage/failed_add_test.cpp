// An add that runs out of memory, wherever inside it that happens, leaves
// its state set as it was, and the set keeps working.
//
// A seeded course of adds, releases, removals and sweeps runs on two twins
// of one kind, one a step ahead of the other. For an add of the course, a
// fresh set replays every step before it and then tries the add with its
// k-th heap allocation failing, for k = 1, 2, ... until an attempt makes
// fewer than k: each start is the same, so every allocation the add makes
// fails once. After each failure the set must equal the twin that has not
// made the add (size, entries in enumeration order, lookups, held keys);
// then the add, tried again, must answer as the other twin's did and leave
// the set equal to it. Every add of a first short stretch is tried so, and
// after it those at which the twins take a large block (a table that grows,
// a new pool), as the sets grow past every table's first size.
//
// Every kind of state set is here, with the settings that take an add down
// other paths: plain stores, costs, covering by simulation, key reuse, and
// so many clocks that stored blocks outgrow the allocator's first free
// lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "tests/base/heap_bytes.h"
#include "tests/verifier/storage/state_fixture.h"
#include "verifier/storage/convex_hull_state_set.h"
#include "verifier/storage/dbm_state_set.h"
#include "verifier/storage/location_lu_bounds.h"
#include "verifier/storage/shared_state_set.h"
#include "verifier/storage/storage_state_set.h"

namespace {

using storage_test::Shape;

// Constants that are the same in every location.
class FixedBounds : public LocationLUBounds {
  public:
    explicit FixedBounds(uint32_t dimension) : lowerOf(dimension, 12), upperOf(dimension, 20) {
        lowerOf[0] = upperOf[0] = 0;
    }
    void follow(const SymbolicState&) override {}
    const int32_t* lower() const override { return lowerOf.data(); }
    const int32_t* upper() const override { return upperOf.data(); }

  private:
    std::vector<int32_t> lowerOf;
    std::vector<int32_t> upperOf;
};

struct Kind {
    const char* name;
    AbstractStateSet* (*create)();
    bool reduce;
    bool reuseKeys;
    bool costs;
    bool simulation;
    // Clocks besides the reference clock.
    uint32_t clocks;
};

AbstractStateSet* storageSet() {
    return new StorageStateSet;
}
AbstractStateSet* sharedSet() {
    return new SharedStateSet;
}
AbstractStateSet* dbmSet() {
    return new DBMStateSet;
}
AbstractStateSet* convexHullSet() {
    return new ConvexHullStateSet;
}

const Kind kKinds[] = {
    {"Storage", storageSet, true, false, false, false, 2},
    {"StoragePlainReusedKeys", storageSet, false, true, false, false, 2},
    {"StorageCosts", storageSet, true, true, true, false, 2},
    {"StorageSimulation", storageSet, true, false, false, true, 2},
    {"StorageManyClocks", storageSet, true, true, false, false, 12},
    {"Shared", sharedSet, true, true, false, false, 2},
    {"SharedPlainCosts", sharedSet, false, false, true, false, 2},
    {"SharedManyClocks", sharedSet, true, false, false, false, 12},
    {"DBM", dbmSet, true, true, false, false, 2},
    {"DBMCosts", dbmSet, true, false, true, false, 2},
    {"DBMPlainManyClocks", dbmSet, false, true, false, false, 12},
    {"ConvexHull", convexHullSet, true, false, false, false, 2},
};

struct Step {
    enum Type : uint8_t { kAdd, kRelease, kRemove, kSweep };
    Type type = kAdd;
    Shape shape;
    bool lock = false;
    bool mark = false;
    // Of a release or removal: the place of the key among those held.
    std::size_t held = 0;
};

// A set and the keys it holds, driven step by step.
struct SetAndKeys {
    std::unique_ptr<AbstractStateSet> set;
    std::vector<StateKey> held;
};

// Steps of the short stretch whose every add is tried, and of the course.
constexpr std::size_t kShortStretch = 300;
constexpr std::size_t kCourse = 10500;
// Heap bytes an add takes at once (a grown table, a new pool) that make
// it one to try.
constexpr int64_t kLargeBlock = 8 * 1024;

class FailedAdd : public storage_test::StorageTest, public ::testing::WithParamInterface<Kind> {
  protected:
    FailedAdd() { clocks = GetParam().clocks; }

    void SetUp() override {
        StorageTest::SetUp();
        if (GetParam().costs) {
            SymbolicState::setCostFunction(
                [](const SymbolicState* s) { return s->getMetaVariables()[0]; });
        }
        bounds = std::make_unique<FixedBounds>(clocks + 1);
    }

    void TearDown() override {
        heap_test::failAllocation(0);
        StorageTest::TearDown();
    }

    SetAndKeys emptySet() {
        const Kind& kind = GetParam();
        SetAndKeys run;
        run.set.reset(configure(kind.create(), kind.reduce, kind.reuseKeys));
        if (kind.simulation) run.set->setProperty(pipeline::KEY_LU_SIMULATION, bounds.get());
        return run;
    }

    // The state of an add, made afresh for every attempt: an add may change
    // the state it is given. Its trace id and store flag follow its step.
    SymbolicState* stateOf(std::size_t step) {
        SymbolicState* state = fresh(course[step].shape);
        state->traceId = static_cast<int32_t>(step);
        state->storeFlag = static_cast<uint32_t>(step & 1);
        return state;
    }

    // Takes the step; the result of an add. With failAt, the add's
    // allocation of that number fails.
    uint32_t take(SetAndKeys& run, std::size_t step, uint64_t failAt = 0) {
        const Step& s = course[step];
        switch (s.type) {
            case Step::kAdd: {
                SymbolicState* state = stateOf(step);
                StateKey key = nullptr;
                uint32_t result = 0;
                heap_test::failAllocation(failAt);
                try {
                    result = run.set->add(state, s.lock, key, s.mark);
                } catch (...) {
                    heap_test::failAllocation(0);
                    SymbolicState::release(state);
                    throw;
                }
                heap_test::failAllocation(0);
                SymbolicState::release(state);
                if ((result & StateSet<StateKey>::kKeyHandedOut) != 0) run.held.push_back(key);
                return result;
            }
            case Step::kRelease:
                run.set->release(run.held[s.held]);
                run.held[s.held] = run.held.back();
                run.held.pop_back();
                return 0;
            case Step::kRemove:
                run.set->remove(run.held[s.held]);
                return 0;
            case Step::kSweep:
                run.set->sweep();
                return 0;
        }
        return 0;
    }

    // The next step of the course, for a set that holds `held` keys.
    Step nextStep(std::size_t held) {
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const std::size_t step = course.size();
        Step s;
        // Seven zones of one discrete part, then a state that covers two of
        // them: the storage set makes the part's group for its eighth entry
        // and must drop it again once the two are out.
        if (step < 8) {
            s.shape = step < 7 ? Shape{.lower = 2 * static_cast<int32_t>(step),
                                       .upper = 2 * static_cast<int32_t>(step) + 1}
                               : Shape{.lower = 0, .upper = 3};
            s.lock = step == 1;
            return s;
        }
        // After the short stretch, mostly adds of new discrete parts, so
        // that every table grows past its first size.
        const bool growing = step >= kShortStretch;
        const int action = pick(0, 99);
        if (step == kShortStretch / 2 || step == kShortStretch) {
            s.type = Step::kSweep;
        } else if (held == 0 || action < (growing ? 97 : 80)) {
            s.shape.a = pick(0, 9) < (growing ? 1 : 4) ? pick(0, 5) : pick(0, 100000);
            s.shape.location = pick(0, 1);
            s.shape.lower = pick(0, 30);
            s.shape.upper = pick(0, 15) == 0 ? -1 : s.shape.lower + pick(1, 3);
            s.shape.m = pick(0, 3);
            s.lock = pick(0, 9) < 6;
            s.mark = pick(0, 19) == 0;
        } else {
            s.type = action < (growing ? 99 : 92) ? Step::kRelease : Step::kRemove;
            s.held = static_cast<std::size_t>(pick(0, static_cast<int>(held) - 1));
        }
        return s;
    }

    // The add of the step, its k-th allocation failing for k = 1, 2, ...
    // in a fresh set that took every step before it.
    void tryAdd(std::size_t step) {
        for (uint64_t k = 1;; ++k) {
            SetAndKeys run = emptySet();
            for (std::size_t before = 0; before < step; ++before) take(run, before);
            uint32_t result = 0;
            try {
                result = take(run, step, k);
            } catch (const std::bad_alloc&) {
                ++failures;
                ASSERT_NO_FATAL_FAILURE(expectSame(run, behind))
                    << "step " << step << ", allocation " << k << " failed";
                ASSERT_EQ(take(run, step), aheadResult) << "step " << step << " again";
                ASSERT_NO_FATAL_FAILURE(expectSame(run, ahead))
                    << "step " << step << " again after allocation " << k << " failed";
                continue;
            }
            ASSERT_EQ(result, aheadResult) << "step " << step;
            ASSERT_NO_FATAL_FAILURE(expectSame(run, ahead)) << "step " << step;
            ++tried;
            return;
        }
    }

    void expectSame(SetAndKeys& run, SetAndKeys& twin) {
        AbstractStateSet& mine = *run.set;
        AbstractStateSet& theirs = *twin.set;
        ASSERT_EQ(mine.size(), theirs.size());
        ASSERT_EQ(mine.liveEntries(), theirs.liveEntries());
        if (auto* shared = dynamic_cast<SharedStateSet*>(&mine)) {
            ASSERT_EQ(shared->internedCount(), dynamic_cast<SharedStateSet&>(theirs).internedCount())
                << "parts interned for the entries";
        }
        ASSERT_EQ(run.held.size(), twin.held.size());
        for (std::size_t k = 0; k < run.held.size(); ++k) {
            ASSERT_EQ(mine.isStored(run.held[k]), theirs.isStored(twin.held[k])) << "key " << k;
            ASSERT_EQ(mine.isMarked(run.held[k]), theirs.isMarked(twin.held[k])) << "key " << k;
        }
        // The states of the last adds, and states around them, are covered
        // as they were.
        for (std::size_t step = course.size(); step-- > 0 && course.size() - step <= 8;) {
            if (course[step].type != Step::kAdd) continue;
            const Shape& shape = course[step].shape;
            Shape wider = shape;
            wider.lower = std::max(0, shape.lower - 1);
            if (shape.upper >= 0) wider.upper = shape.upper + 1;
            Shape narrower = shape;
            if (shape.upper > shape.lower) narrower.lower = shape.lower + 1;
            for (const Shape& probe : {shape, wider, narrower}) {
                SymbolicState* a = fresh(probe);
                SymbolicState* b = fresh(probe);
                const bool found = mine.contains(a);
                const bool expected = theirs.contains(b);
                SymbolicState::release(a);
                SymbolicState::release(b);
                ASSERT_EQ(found, expected) << "a lookup of step " << step;
            }
        }
        base::Ref<Enumerator<StateKey>> left(mine.enumerate());
        base::Ref<Enumerator<StateKey>> right(theirs.enumerate());
        SymbolicState* a = make({});
        SymbolicState* b = make({});
        StateKey ka = nullptr;
        StateKey kb = nullptr;
        uint32_t count = 0;
        while (left->next(ka)) {
            ASSERT_TRUE(right->next(kb)) << "more entries than the twin's";
            mine.unpack(ka, a);
            theirs.unpack(kb, b);
            ASSERT_TRUE(a->equal(*b)) << "entry " << count;
            ASSERT_EQ(a->getMetaVariables()[0], b->getMetaVariables()[0]) << "entry " << count;
            ASSERT_EQ(a->traceId, b->traceId) << "entry " << count;
            ASSERT_EQ(a->storeFlag, b->storeFlag) << "entry " << count;
            ASSERT_EQ(mine.isMarked(ka), theirs.isMarked(kb)) << "entry " << count;
            ++count;
        }
        ASSERT_FALSE(right->next(kb)) << "fewer entries than the twin's";
        ASSERT_EQ(count, mine.size());
    }

    std::unique_ptr<FixedBounds> bounds;
    std::mt19937 rng{35};
    std::vector<Step> course;
    // The twin that took the steps so far, and the one that took the next
    // one too, with the result of its add.
    SetAndKeys behind;
    SetAndKeys ahead;
    uint32_t aheadResult = 0;
    uint64_t failures = 0;
    uint64_t tried = 0;
};

TEST_P(FailedAdd, LeavesTheSetAsItWas) {
    behind = emptySet();
    ahead = emptySet();
    uint32_t largest = 0;
    for (std::size_t step = 0; step < kCourse; ++step) {
        course.push_back(nextStep(behind.held.size()));
        const int64_t bytes = heap_test::liveHeapBytes();
        aheadResult = take(ahead, step);
        const bool large = heap_test::liveHeapBytes() - bytes >= kLargeBlock;
        if (course[step].type == Step::kAdd && (step < kShortStretch || large)) {
            ASSERT_NO_FATAL_FAILURE(tryAdd(step));
        }
        take(behind, step);
        largest = std::max(largest, behind.set->size());
        if (owned.size() > 1024) {
            for (SymbolicState* state : owned) SymbolicState::release(state);
            owned.clear();
        }
    }
    EXPECT_GT(largest, 8192u) << "the chained table grew";
    EXPECT_GT(tried, kShortStretch / 2);
    EXPECT_GT(failures, 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailedAdd, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
