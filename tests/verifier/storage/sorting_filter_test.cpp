/*
 * Feeds hand-made states through two sorting filters and checks the order in which they reach a
 * sink. The filters buffer what put gives them and afterPut passes the buffer on, a cycle that
 * flush wraps, returning the values that arrived. Both filters draw from std::rand, one for the
 * whole order, the other between equal costs, so the tests seed the generator to repeat its draws.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "tests/verifier/storage/pair_sink.h"
#include "tests/verifier/storage/state_fixture.h"
#include "verifier/storage/cost_sorting_filter.h"
#include "verifier/storage/random_sorting_filter.h"

namespace {

using storage_test::PairSink;

// Integer division gives 10, 30 and 50 the costs 1, 3 and 5, while 11 and 12 both cost 1 and so
// make a tie.
int32_t costOf(const SymbolicState* state) {
    return state->getVariables()[0] / 10;
}

class Sorting : public storage_test::StorageTest {
  protected:
    // The sink lets go of its states first, while the system they were allocated for is still
    // there; the base class drops it.
    void TearDown() override {
        sink.releaseAll();
        StorageTest::TearDown();
    }

    template <typename Filter>
    std::vector<int32_t> flush(Filter& filter, const std::vector<int32_t>& values, bool passed,
                               bool* answer = nullptr) {
        sink.values.clear();
        for (int32_t a : values) {
            SuccessorPair item(fresh({.a = a}), ConstEdgeArray::empty);
            EXPECT_TRUE(filter.put(&item));
        }
        EXPECT_TRUE(sink.values.empty()) << "nothing passes before the flush";
        const bool result = filter.afterPut(passed);
        if (answer != nullptr) *answer = result;
        return sink.values;
    }

    // The filters are locals of the test bodies and pass their buffers on to this sink, which as a
    // member of the fixture outlives them.
    PairSink sink;
};

TEST_F(Sorting, RandomOrderShufflesWithTheStandardGenerator) {
    std::unique_ptr<RandomSortingFilter> filter(RandomSortingFilter::create());
    filter->connect(&sink);
    bool answer = false;
    EXPECT_TRUE(flush(*filter, {}, false, &answer).empty());
    EXPECT_TRUE(answer);
    EXPECT_EQ(flush(*filter, {1}, false), (std::vector<int32_t>{1}));
    EXPECT_EQ(flush(*filter, {1, 2}, true), (std::vector<int32_t>{2, 1}));
    for (unsigned seed = 1; seed < 20; ++seed) {
        std::srand(seed);
        // The expected order of three items rests on the parity of the second draw alone, so the
        // first is taken and dropped.
        std::rand();
        const bool secondDrawOdd = (std::rand() & 1) != 0;
        std::srand(seed);
        const std::vector<int32_t> out = flush(*filter, {1, 2, 3}, true);
        EXPECT_EQ(
            out, secondDrawOdd ? (std::vector<int32_t>{2, 3, 1}) : (std::vector<int32_t>{3, 1, 2}));
    }
}

TEST_F(Sorting, CostOrderPassesTheDearestFirst) {
    std::unique_ptr<CostSortingFilter> filter(CostSortingFilter::create());
    filter->setProperty(pipeline::KEY_PRUNING, reinterpret_cast<const void*>(&costOf));
    filter->connect(&sink);
    bool answer = true;
    EXPECT_TRUE(flush(*filter, {}, false, &answer).empty());
    EXPECT_FALSE(answer);
    EXPECT_EQ(flush(*filter, {50, 10, 30}, false, &answer), (std::vector<int32_t>{50, 30, 10}));
    EXPECT_FALSE(answer);

    // Equal costs: the larger random draw first.
    std::srand(7);
    const auto first = static_cast<uint32_t>(std::rand());
    const auto second = static_cast<uint32_t>(std::rand());
    std::srand(7);
    // Draws go to the items in order of arrival: if the first exceeds the second, 11 leads,
    // otherwise 12.
    EXPECT_EQ(flush(*filter, {11, 12}, true),
              first > second ? (std::vector<int32_t>{11, 12}) : (std::vector<int32_t>{12, 11}));
}

TEST_F(Sorting, WhatIsBufferedWaitsForTheFlushOrIsDropped) {
    std::unique_ptr<RandomSortingFilter> filter(RandomSortingFilter::create());
    filter->connect(&sink);
    SuccessorPair item(fresh({.a = 1}), ConstEdgeArray::empty);
    filter->put(&item);
    EXPECT_EQ(filter->buffered(), 1u);
    // The buffered state counts as in use until initialise releases it, which raises the free
    // count by one.
    const uint32_t freeBefore = system->freeStateCount();
    filter->initialise();
    EXPECT_EQ(filter->buffered(), 0u);
    EXPECT_EQ(system->freeStateCount(), freeBefore + 1) << "a new search drops the old buffer";
    filter->afterPut(true);
    EXPECT_TRUE(sink.values.empty());

    std::unique_ptr<CostSortingFilter> cost(CostSortingFilter::create());
    cost->setProperty(pipeline::KEY_PRUNING, reinterpret_cast<const void*>(&costOf));
    SuccessorPair other(fresh({.a = 1}), ConstEdgeArray::empty);
    cost->put(&other);
    cost->finish();
    EXPECT_EQ(cost->buffered(), 0u);
    SuccessorPair kept(fresh({.a = 1}), ConstEdgeArray::empty);
    cost->put(&kept);  // released with the filter
}

}  // namespace
