/*
 * Exercises stores that remember explored states as bits chosen by a hash, and lists that drop a
 * state covered by a stored zone. Properties are set and a sink connected before initialise();
 * put() then forwards accepted states to the sink, while addPassed() and add() record a state as
 * explored. A set bit does not tell which state set it, so states that share one count as the
 * same. Blocks come from the system's free list, and a refused state has to return there.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/verifier/storage/list_fixture.h"
#include "tests/verifier/storage/pair_sink.h"
#include "tests/verifier/storage/state_fixture.h"
#include "verifier/model/bug.h"
#include "verifier/storage/bit_state_hashing_passed_waiting_list.h"
#include "verifier/storage/bit_state_passed_list.h"
#include "verifier/storage/bit_table.h"
#include "verifier/storage/passed_list_factories.h"
#include "verifier/storage/state_hash.h"

namespace {

using storage_test::PairSink;
using storage_test::Shape;
using List = BitStateHashingPassedWaitingList<StateKey>;

class BitStateList : public storage_test::ListTest<List> {
  protected:
    // Without a size, the table has its default bit count.
    void build(uint32_t bits = 0) {
        // With 1 as argument the list hands out the newest state first: a later test puts 1, then
        // 2, and takes 2.
        list.reset(static_cast<List*>(createBitStateHashingPassedWaitingList(1)));
        list->setProperty(pipeline::KEY_SYSTEM, system.get());
        if (bits != 0) list->setProperty(pipeline::KEY_PASSEDSIZE, &bits);
        list->connect(&sink);
        list->initialise();
    }
};

TEST_F(BitStateList, AnExploredStateIsPassedOnButNeverExploredAgain) {
    build();
    EXPECT_EQ(list->table().bitCount(), 0x10000u);
    EXPECT_TRUE(put({.a = 1}));
    EXPECT_EQ(take(), 1);
    EXPECT_EQ(list->getSet()->size(), 0u) << "an explored state survives only as its bit";
    // The bit decides when a state is taken, not when it is put. This second copy is accepted and
    // reaches the sink, but take() finds nothing left to explore and returns -1.
    EXPECT_TRUE(put({.a = 1}));
    EXPECT_EQ(sink.values.size(), 2u);
    EXPECT_EQ(take(), -1);
    EXPECT_FALSE(list->addPassed(make({.a = 1})));
    EXPECT_EQ(list->storedCount(), 0u);
    EXPECT_EQ(list->enumerate(), nullptr);
}

TEST_F(BitStateList, ReleaseWithRemoveLeavesTheBitClear) {
    build();
    put({.a = 2});
    EXPECT_EQ(take(true), 2);
    put({.a = 2});
    EXPECT_EQ(take(), 2);
}

TEST_F(BitStateList, StatesOnOneBitCountAsOne) {
    // With a single bit every hash lands in the same place, so exploring 2 marks 1 as well.
    build(1);
    put({.a = 1});
    put({.a = 2});
    EXPECT_EQ(list->size(), 2u);
    EXPECT_EQ(take(), 2);
    EXPECT_EQ(take(), -1) << "the other state was never explored, but shares the bit";
    EXPECT_EQ(list->getSet()->size(), 1u) << "given back unexplored, it stays until a sweep";
    list->getSet()->sweep();
    EXPECT_EQ(list->getSet()->size(), 0u) << "...and nothing holds it any more";
}

TEST_F(BitStateList, PassedStatesClearingAndStatistics) {
    build();
    EXPECT_TRUE(list->addPassed(make({.a = 3})));
    EXPECT_FALSE(list->addPassed(make({.a = 3})));
    put({.a = 4});
    put({.a = 5});
    EXPECT_EQ(list->getStatistic(1), 2);
    EXPECT_THROW(list->getStatistic(2), Bug);
    list->clearWaiting();
    EXPECT_EQ(list->size(), 0u);
    EXPECT_EQ(list->getSet()->size(), 0u);
    EXPECT_TRUE(list->addPassed(make({.a = 3}))) << "every bit cleared";
}

TEST(BitTableTest, ClearingDropsTheArrayAndTheLargestCountFits) {
    // Rounding up as (n + 31) / 32 in 32 bits would give 30 / 32 = 0 words for this n instead of
    // 134217728.
    BitTable table(0xFFFFFFFFu);  // a word count that wraps in 32 bits
    table.set(0xFFFFFFFEu);
    table.set(31);
    EXPECT_TRUE(table.test(0xFFFFFFFEu));
    EXPECT_TRUE(table.test(31));
    EXPECT_FALSE(table.test(32));
    table.clear();
    EXPECT_FALSE(table.allocated());
    EXPECT_FALSE(table.test(0xFFFFFFFEu)) << "the array comes back clear";
    EXPECT_TRUE(table.allocated());
}

class BitStatePassedListTest : public storage_test::StorageTest {};

TEST_F(BitStatePassedListTest, OnlyAddRecords) {
    std::unique_ptr<PassedList> passed(BitStatePassedList::create());
    PairSink sink;
    passed->connect(&sink);
    passed->clear();  // no table yet: nothing happens
    passed->initialise();
    SuccessorPair first(fresh({.a = 1}), ConstEdgeArray::empty);
    // put() only looks at the table, so two equal states both get through; the third is refused
    // because add() has set the bit.
    EXPECT_TRUE(passed->put(&first));
    SuccessorPair again(fresh({.a = 1}), ConstEdgeArray::empty);
    EXPECT_TRUE(passed->put(&again));
    passed->add(make({.a = 1}));
    SuccessorPair dropped(fresh({.a = 1}), ConstEdgeArray::empty);
    // Counted after the pair is made, since making its state may itself take a block from the free
    // list.
    const uint32_t freeBefore = system->freeStateCount();
    EXPECT_FALSE(passed->put(&dropped));
    EXPECT_EQ(system->freeStateCount(), freeBefore + 1)
        << "the dropped state is back on the free list";

    // Setting the size already in use keeps the table and its marks; a different size drops both.
    const uint32_t same = 0x10000;
    passed->setProperty(pipeline::KEY_PASSEDSIZE, &same);
    EXPECT_TRUE(dynamic_cast<BitStatePassedList&>(*passed).table().allocated());
    const uint32_t other = 33;
    passed->setProperty(pipeline::KEY_PASSEDSIZE, &other);
    EXPECT_FALSE(dynamic_cast<BitStatePassedList&>(*passed).table().allocated());
    passed->initialise();
    SuccessorPair fresh33(fresh({.a = 1}), ConstEdgeArray::empty);
    EXPECT_TRUE(passed->put(&fresh33)) << "a new table starts clear";
    sink.releaseAll();
}

TEST_F(BitStatePassedListTest, StorageListDropsCoveredStates) {
    for (PassedList* made : {createStoragePassedList(), createConvexHullPassedList()}) {
        std::unique_ptr<PassedList> passed(made);
        PairSink sink;
        passed->setProperty(pipeline::KEY_SYSTEM, system.get());
        passed->connect(&sink);
        passed->initialise();
        // The zone up to 3 lies within this one up to 5 and is dropped, while the one up to 8
        // reaches beyond it and passes. After clear() nothing covers even the smaller zone.
        passed->add(make({.a = 1, .upper = 5}));
        SuccessorPair inside(fresh({.a = 1, .upper = 3}), ConstEdgeArray::empty);
        EXPECT_FALSE(passed->put(&inside));
        SuccessorPair outside(fresh({.a = 1, .upper = 8}), ConstEdgeArray::empty);
        EXPECT_TRUE(passed->put(&outside));
        passed->clear();
        SuccessorPair afterClear(fresh({.a = 1, .upper = 3}), ConstEdgeArray::empty);
        EXPECT_TRUE(passed->put(&afterClear));
        sink.releaseAll();
    }
}

// States that differ only in meta variables share a hash and so count as one in a bit table. The
// other parts must each influence it, or states that differ there would always collide.
TEST_F(BitStatePassedListTest, HashCoversLocationsVariablesAndZone) {
    const uint32_t base = bitStateHash(*make({.a = 1, .upper = 4}));
    EXPECT_EQ(bitStateHash(*make({.a = 1, .upper = 4, .m = 3})), base)
        << "meta variables are not hashed";
    EXPECT_NE(bitStateHash(*make({.a = 2, .upper = 4})), base);
    EXPECT_NE(bitStateHash(*make({.a = 1, .upper = 5})), base);
    EXPECT_NE(bitStateHash(*make({.a = 1, .upper = 4, .location = 1})), base);
}

}  // namespace
