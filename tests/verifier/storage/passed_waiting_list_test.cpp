/*
 * Drives a passed/waiting list through put, take, addPassed, enumerate and clearWaiting, and
 * checks which states it accepts, the order they come out in and how many stay stored. Accepted
 * states also travel on to the fixture's sink, whose record outlives any one list. Each test must
 * call build first, because the fixture's list pointer is empty until then.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/verifier/storage/list_fixture.h"
#include "tests/verifier/storage/pair_sink.h"
#include "tests/verifier/storage/state_fixture.h"
#include "verifier/model/bug.h"
#include "verifier/storage/convex_hull_state_set.h"
#include "verifier/storage/default_statistics_collector.h"
#include "verifier/storage/simple_passed_waiting_list.h"
#include "verifier/storage/storage_state_set.h"

namespace {


// Negated so that a larger a gives a smaller value: a = 3 gives -3, which order code 2 is expected
// to deliver before -2 and -1.
int32_t byVariable(const SymbolicState* state) {
    return -state->getVariables()[0];
}

class SimpleList : public storage_test::ListTest<PassedWaitingList> {
  protected:
    void build(uint32_t orderCode, uint32_t setKind = 0, bool reuseKeys = false) {
        list.reset(createSimplePassedWaitingList(orderCode, setKind));
        ASSERT_NE(list, nullptr);
        // Both flags are handed over by address and live only until build returns, so the list has
        // to read them before that.
        const bool reduce = true;
        list->setProperty(pipeline::KEY_SYSTEM, system.get());
        list->setProperty(pipeline::KEY_REDUCE, &reduce);
        list->setProperty(pipeline::KEY_REUSE_KEYS, &reuseKeys);
        list->setProperty(pipeline::KEY_PRIORITYFUNCTION,
                          reinterpret_cast<const void*>(&byVariable));
        list->connect(&sink);
        list->initialise();
    }
};

TEST_F(SimpleList, DeliversInTheOrderOfItsCode) {
    struct Case {
        uint32_t orderCode;
        std::vector<int32_t> expected;
    };
    // Code 0 gives states back as they were put, code 1 the last one first. Code 2 gives the same
    // 3, 2, 1 here, but through byVariable.
    const Case cases[] = {{0, {1, 2, 3}}, {1, {3, 2, 1}}, {2, {3, 2, 1}}};
    for (const Case& c : cases) {
        build(c.orderCode);
        for (int32_t a : {1, 2, 3}) EXPECT_TRUE(put({.a = a}));
        EXPECT_FALSE(put({.a = 2, .upper = 4})) << "covered: dropped and released";
        EXPECT_EQ(list->size(), 3u);
        std::vector<int32_t> taken;
        for (int32_t a; (a = take()) != -1;) taken.push_back(a);
        EXPECT_EQ(taken, c.expected) << "order " << c.orderCode;
        EXPECT_EQ(list->storedCount(), 3u) << "explored states stay passed";
        EXPECT_FALSE(put({.a = 1})) << "a passed state is covered";
    }
    // The sink is kept across the three builds, so it shows three rounds of 1, 2, 3; the refused
    // puts never reached it.
    EXPECT_EQ(sink.values, (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
}

TEST_F(SimpleList, AWaitingEntryReplacedByACoveringStateIsSkipped) {
    build(0);
    EXPECT_TRUE(put({.a = 1, .upper = 2}));
    EXPECT_TRUE(put({.a = 1, .upper = 7}));
    // The replaced entry still counts as waiting although only one state is stored; the take that
    // finds nothing else passes over it.
    EXPECT_EQ(list->size(), 2u);
    EXPECT_EQ(list->storedCount(), 1u);
    int32_t upper = 0;
    EXPECT_EQ(take(false, &upper), 1);
    EXPECT_EQ(upper, 7);
    EXPECT_EQ(take(), -1);
}

// With set kind 1 the second put widens the stored zone from upper bound 3 to 6 and still returns
// true, so the sink sees two states for one waiting entry.
TEST_F(SimpleList, AMergeIntoAWaitingEntryIsPassedOnButNotQueuedAgain) {
    build(0, 1);
    EXPECT_TRUE(put({.a = 1, .upper = 3}));
    EXPECT_TRUE(put({.a = 1, .lower = 2, .upper = 6}));
    EXPECT_EQ(list->size(), 1u);
    EXPECT_EQ(sink.values.size(), 2u);
    int32_t upper = 0;
    EXPECT_EQ(take(false, &upper), 1);
    EXPECT_EQ(upper, 6) << "the waiting entry is the union";
    EXPECT_EQ(take(), -1);
}

// Removal on release takes the state out of the passed set as well, so an equal one is accepted
// again instead of being covered.
TEST_F(SimpleList, ReleaseWithRemoveForgetsTheState) {
    build(1);
    EXPECT_TRUE(put({.a = 4}));
    EXPECT_EQ(take(true), 4);
    EXPECT_EQ(list->storedCount(), 0u);
    EXPECT_TRUE(put({.a = 4}));
}

TEST_F(SimpleList, PassedStatesAndClearingTheWaitingOrder) {
    build(0);
    EXPECT_TRUE(list->addPassed(make({.a = 5})));
    EXPECT_FALSE(list->addPassed(make({.a = 5, .upper = 1})));
    EXPECT_EQ(list->size(), 0u);
    EXPECT_TRUE(put({.a = 6}));
    EXPECT_TRUE(put({.a = 7}));
    list->clearWaiting();
    EXPECT_EQ(list->size(), 0u);
    // The count includes a = 5, which was only ever added as passed, so clearing drops passed
    // states along with waiting ones.
    EXPECT_EQ(list->storedCount(), 0u) << "nothing is locked or marked any more";
}

TEST_F(SimpleList, EnumerationYieldsEveryStoredState) {
    build(0);
    for (int32_t a : {1, 2, 3}) put({.a = a});
    EXPECT_EQ(take(), 1);
    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> all(list->enumerate());
    std::vector<int32_t> seen;
    SymbolicStateReference* reference = nullptr;
    SymbolicState* state = make({});
    while (all->get(&reference)) {
        reference->getState(state);
        // On a reference from enumerate, asking for removal leaves the state stored: the count is
        // still 3 at the end.
        reference->release(true);
        seen.push_back(state->getVariables()[0]);
    }
    // Sorted because the test does not rely on the order of enumeration.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(list->storedCount(), 3u);
}

TEST_F(SimpleList, StatisticsAndFactories) {
    build(0);
    base::Ref<DefaultStatisticsCollector> first(new DefaultStatisticsCollector);
    base::Ref<DefaultStatisticsCollector> second(new DefaultStatisticsCollector);
    list->setProperty(pipeline::KEY_STATISTICS, first.get());
    // A second collector takes the list over: the first loses its entries.
    list->setProperty(pipeline::KEY_STATISTICS, second.get());
    EXPECT_TRUE(first->getStatistics().empty());
    ASSERT_EQ(second->getStatistics().size(), 2u);
    EXPECT_EQ(second->getStatistics()[0].name, "Size");
    EXPECT_EQ(second->getStatistics()[1].name, "Load");
    put({.a = 1});
    put({.a = 2});
    take();
    StatisticsProvider* provider = second->getStatistics()[0].provider;
    // Two states are stored and, after one take, one is still waiting.
    EXPECT_EQ(provider->getStatistic(1), 2);
    EXPECT_EQ(provider->getStatistic(2), 1);
    try {
        provider->getStatistic(3);
        ADD_FAILURE() << "no Bug";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Unknown statistics ID");
    }
    list.reset();
    EXPECT_TRUE(second->getStatistics().empty());
    // Only the test's own reference is left once the list is gone.
    EXPECT_EQ(second->getReferenceCount(), 1);

    EXPECT_EQ(createSimplePassedWaitingList(0, 2), nullptr);
    EXPECT_EQ(createSimplePassedWaitingList(3, 0), nullptr);
}

TEST_F(SimpleList, AListDroppedMidSearchLeavesNothingBehind) {
    build(0);
    for (int32_t a : {1, 2, 3}) put({.a = a});
    // Never released, so the state is still out when its entry is replaced and the list destroyed.
    SymbolicStateReference* reference = nullptr;
    ASSERT_TRUE(list->get(&reference));
    put({.a = 1, .upper = 9});  // replaces the taken entry, which waits outside
    list.reset();               // the sanitizer build finds any leak
}

}  // namespace
