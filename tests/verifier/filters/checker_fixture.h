#ifndef TESSEL_TESTS_VERIFIER_FILTERS_CHECKER_FIXTURE_H
#define TESSEL_TESTS_VERIFIER_FILTERS_CHECKER_FIXTURE_H

// Running the checkers on in-memory networks the way the model checker
// does: lists from the storage factories, a trace store, the common
// properties, then one run per query with a sink that stops the search.

#include <memory>
#include <vector>

#include "tests/verifier/filters/pipeline_fixture.h"
#include "verifier/filters/filter_configuration.h"
#include "verifier/filters/list_factories.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/filters/witness_pair.h"
#include "verifier/storage/memory_trace_store.h"
#include "verifier/storage/passed_list_factories.h"
#include "verifier/storage/simple_passed_waiting_list.h"

namespace filtertest {

// Holds where process `process` is in `location`.
class AtLocation : public Expression {
  public:
    AtLocation(int32_t process, Location* location) : process(process), location(location) {}
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override {
        return state->getLocation(process) == location ? 1 : 0;
    }

  private:
    int32_t process;
    Location* location;
};

inline TCTLExpressionRef at(int32_t process, Location* location) {
    return data(ExpressionRef(new AtLocation(process, location)));
}

inline PassedWaitingList* breadthFirstList() {
    return createSimplePassedWaitingList(0, 0);
}
inline PassedWaitingList* depthFirstList() {
    return createSimplePassedWaitingList(1, 0);
}
inline PassedList* storagePassedList() {
    return createStoragePassedList();
}

// The common properties, in the model checker's order.
inline void setCommonProperties(pipeline::Connectable& element, System* system, TraceStore* store,
                                const NormalisationInfo* info, int32_t* spaceOptimisation,
                                PassedWaitingListFactory lists = &breadthFirstList) {
    const bool silent = true;
    const bool reuseKeys = true;
    const int32_t passedSize = 1 << 16;
    element.setProperty(pipeline::KEY_PWLISTFACTORY, listFactoryValue(lists));
    element.setProperty(pipeline::KEY_PASSEDLISTFACTORY, listFactoryValue(&storagePassedList));
    element.setProperty(pipeline::KEY_SYSTEM, system);
    element.setProperty(pipeline::KEY_TRACESTORE, store);
    element.setProperty(pipeline::KEY_EXPRESSION_INFO, info);
    element.setProperty(pipeline::KEY_SILENT, &silent);
    element.setProperty(pipeline::KEY_REUSE_KEYS, &reuseKeys);
    element.setProperty(pipeline::KEY_PRUNING, nullptr);
    element.setProperty(pipeline::KEY_PASSEDSIZE, &passedSize);
    element.setProperty(pipeline::KEY_SPACEOPT, spaceOptimisation);
}

// Keeps a copy of the last state offered and stops the search.
class StopSink : public pipeline::Sink<SymbolicState> {
  public:
    explicit StopSink(pipeline::Connectable* search) : search(search) {}
    ~StopSink() override { SymbolicState::release(kept); }
    bool put(SymbolicState* state) override {
        SymbolicState::release(kept);
        kept = SymbolicState::clone(state);
        ++offered;
        if (stops) search->setProperty(pipeline::KEY_STOP, &stops);
        return true;
    }

    pipeline::Connectable* search;
    SymbolicState* kept = nullptr;
    int offered = 0;
    bool stops = true;
};

// Records the witnesses; the first one stops the search.
class WitnessSink : public pipeline::Sink<WitnessPair> {
  public:
    explicit WitnessSink(pipeline::Connectable* search) : search(search) {}
    bool put(WitnessPair* witness) override {
        witnesses.push_back(*witness);
        const bool yes = true;
        search->setProperty(pipeline::KEY_STOP, &yes);
        return true;
    }

    pipeline::Connectable* search;
    std::vector<WitnessPair> witnesses;
};

// Fresh tables, the diagram package, a trace store and the registry.
class CheckerTest : public FilterTest {
  protected:
    void SetUp() override {
        FilterTest::SetUp();
        startDiagrams();
    }
    // The initial state with its root entry in the trace store; the caller
    // releases it.
    SymbolicState* initial(System& system) {
        SymbolicState* state = system.getInitialState();
        state->traceId = store->push(ConstEdgeArray(nullptr), -1);
        return state;
    }

    FilterConfiguration registry;
    base::Ref<TraceStore> store{new MemoryTraceStore()};
    int32_t spaceOptimisation = 1;
};

}  // namespace filtertest

#endif
