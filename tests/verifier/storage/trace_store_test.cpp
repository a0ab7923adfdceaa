/*
 * Checks that a trace store turns predecessor links into traces that read from the root forwards,
 * and that a filter in the pipeline records transitions in such a store. Each entry holds an edge
 * array and the id of its predecessor; a trace to an entry collects the arrays along that chain.
 * The fixture fills a small tree that most store tests share. The filter test connects a sink
 * whose answer decides whether a newly pushed entry stays.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/verifier/storage/pair_sink.h"
#include "tests/verifier/storage/state_fixture.h"
#include "verifier/model/bug.h"
#include "verifier/storage/concat_trace.h"
#include "verifier/storage/memory_trace_store.h"
#include "verifier/storage/mts_trace.h"
#include "verifier/storage/null_trace.h"
#include "verifier/storage/one_step_trace.h"
#include "verifier/storage/trace_store_filter.h"

namespace {

// Stand-ins for interned edge arrays: traces only keep and compare them.
Edge* const kE1[] = {reinterpret_cast<Edge*>(0x10), nullptr};
Edge* const kE2[] = {reinterpret_cast<Edge*>(0x20), nullptr};
Edge* const kE3[] = {reinterpret_cast<Edge*>(0x30), nullptr};
// Expected steps are compared by address, so get() must hand back the very array that was wrapped
// here.
const ConstEdgeArray e1(kE1);
const ConstEdgeArray e2(kE2);
const ConstEdgeArray e3(kE3);

// Rewinds first, so a trace can be read more than once, and leaves it at its end.
std::vector<Edge* const*> read(Trace& trace) {
    std::vector<Edge* const*> steps;
    for (trace.reset(); !trace.atEnd(); trace.next()) steps.push_back(trace.current().get());
    return steps;
}

class TraceStoreTest : public ::testing::Test {
  protected:
    // 0 root, 1 = (e1, 0), 2 = (e2, 1), 3 = (e3, 1)
    void SetUp() override {
        store = new MemoryTraceStore;
        // Ids count up from 0 in push order. The root has no edges and no predecessor, and it adds
        // no step to a trace.
        EXPECT_EQ(store->push(ConstEdgeArray(nullptr), -1), 0);
        EXPECT_EQ(store->push(e1, 0), 1);
        EXPECT_EQ(store->push(e2, 1), 2);
        EXPECT_EQ(store->push(e3, 1), 3);
    }

    base::Ref<MemoryTraceStore> store;
};

TEST_F(TraceStoreTest, TracesFollowThePredecessorLinks) {
    struct Case {
        int32_t from;  // -2: the full trace of `to`
        int32_t to;
        std::vector<Edge* const*> steps;
        bool isNull;
    };
    // For entry 3 the links run 3, 1, 0, and the steps come out as e1, e3. Ids outside the store
    // give a NullTrace, as does a trace from an entry to itself, while the full trace of the root
    // is empty without being a NullTrace.
    const Case cases[] = {
        {-2, 2, {kE1, kE2}, false}, {-2, 3, {kE1, kE3}, false}, {-2, 0, {}, false},
        {-2, -1, {}, true},         {-2, 4, {}, true},          {1, 2, {kE2}, false},
        {0, 3, {kE1, kE3}, false},  {3, 3, {}, true},           {1, -1, {}, true},
        {0, 7, {}, true},
    };
    for (const Case& c : cases) {
        TraceRef trace =
            c.from == -2 ? store->createFullTrace(c.to) : store->createTrace(c.from, c.to);
        EXPECT_EQ(read(*trace), c.steps) << c.from << " to " << c.to;
        EXPECT_EQ(trace->size(), static_cast<int32_t>(c.steps.size()));
        EXPECT_EQ(dynamic_cast<NullTrace*>(trace.get()) != nullptr, c.isNull)
            << c.from << " to " << c.to;
    }
    NullTrace none;
    EXPECT_EQ(none.current().get(), ConstEdgeArray::empty.get());
}

TEST_F(TraceStoreTest, AFromOffTheChainIsABug) {
    // Entry 3 is reached through 1 and 0, so 2 is not on its chain. As a start, -1 is refused too,
    // although as a target it gives a NullTrace.
    for (int32_t from : {2, -1}) {
        try {
            store->createTrace(from, 3);
            ADD_FAILURE() << "no Bug for " << from;
        } catch (const Bug& bug) {
            EXPECT_STREQ(bug.what(), "Invalid arguments in call to MemoryTraceStore::createTrace");
        }
    }
}

TEST_F(TraceStoreTest, AnEntryLeadingForwardIsABugNotALoop) {
    // Four entries exist, so this one gets id 4 and names itself as predecessor; following that
    // link would never reach the root.
    const int32_t loop = store->push(e1, 4);
    EXPECT_THROW(store->createFullTrace(loop), Bug);
    EXPECT_THROW(store->createTrace(0, loop), Bug);
    base::Ref<MTSTrace> empty(new MTSTrace);
    EXPECT_EQ(empty->current().get(), ConstEdgeArray::empty.get()) << "past the end";
}

TEST_F(TraceStoreTest, PopGivesTheIdBack) {
    store->pop();
    // The popped entry had id 3, and the next push gets the same id. Popping an empty store
    // changes nothing.
    EXPECT_EQ(store->push(e2, 2), 3);
    MemoryTraceStore empty;
    empty.pop();
    EXPECT_EQ(empty.size(), 0);
}

TEST_F(TraceStoreTest, ConcatenationReadsBothPartsInTurn) {
    TraceRef ab = store->createFullTrace(2);
    TraceRef c(new OneStepTrace(e3));
    TraceRef empty(new NullTrace);
    // With an empty part no joined trace is made: the other part itself comes back.
    EXPECT_EQ(ConcatTrace::concat(empty, c).get(), c.get());
    EXPECT_EQ(ConcatTrace::concat(ab, empty).get(), ab.get());
    TraceRef joined = ConcatTrace::concat(ab, c);
    EXPECT_EQ(joined->size(), 3);
    EXPECT_EQ(read(*joined), (std::vector<Edge* const*>{kE1, kE2, kE3}));
    EXPECT_TRUE(joined->atEnd());
    // Stepping past the end must leave the trace at its end.
    joined->next();
    EXPECT_TRUE(joined->atEnd());
}

class TraceStoreFilterTest : public storage_test::StorageTest {};

TEST_F(TraceStoreFilterTest, RecordsForwardedTransitionsAndTakesRefusedOnesBack) {
    base::Ref<MemoryTraceStore> store(new MemoryTraceStore);
    const int32_t root = store->push(ConstEdgeArray(nullptr), -1);
    std::unique_ptr<TraceStoreFilter> filter(TraceStoreFilter::create());
    storage_test::PairSink sink;
    filter->connect(&sink);

    SuccessorPair unrecorded(fresh({.a = 1}), e1);
    EXPECT_TRUE(filter->put(&unrecorded)) << "without a store items pass through";
    EXPECT_EQ(sink.traceIds.back(), -1);

    // A store offered under another key is ignored; only KEY_TRACESTORE sets it, and the filter
    // then holds a second reference.
    filter->setProperty(pipeline::KEY_SYSTEM, store.get());
    EXPECT_EQ(filter->getStore(), nullptr);
    filter->setProperty(pipeline::KEY_TRACESTORE, store.get());
    EXPECT_EQ(store->getReferenceCount(), 2);

    SymbolicState* first = fresh({.a = 1});
    // The state comes in with its predecessor's id. The filter pushes e1 with that id, and the
    // sink sees the new entry's id, 1.
    first->traceId = root;
    SuccessorPair item(first, e1);
    EXPECT_TRUE(filter->put(&item));
    EXPECT_EQ(sink.traceIds.back(), 1);

    // The sink still sees id 2, since the entry is pushed before the item is forwarded; on refusal
    // it is popped, leaving the root and entry 1.
    sink.answer = false;
    SymbolicState* refused = fresh({.a = 2});
    refused->traceId = 1;
    SuccessorPair other(refused, e2);
    EXPECT_FALSE(filter->put(&other));
    EXPECT_EQ(sink.traceIds.back(), 2);
    EXPECT_EQ(store->size(), 2) << "the entry of a refused item is taken back";
    EXPECT_EQ(read(*store->createFullTrace(1)), (std::vector<Edge* const*>{kE1}));

    filter.reset();
    EXPECT_EQ(store->getReferenceCount(), 1);
    sink.releaseAll();
}

}  // namespace
