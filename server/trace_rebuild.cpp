#include "server/trace_rebuild.h"

#include "pipeline/abstract_filter.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/function_to_sink_adapter.h"
#include "pipeline/property_keys.h"
#include "verifier/filters/filter_configuration.h"
#include "verifier/filters/filter_names.h"
#include "verifier/model/bug.h"
#include "verifier/model/state_list.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

namespace {

using PairFilter = pipeline::Filter<SuccessorPair, SuccessorPair>;

// Appends each (state, edges) pair it receives as a node after the node at
// the front of the list (the one being expanded; null for the first).
struct Append {
    std::list<PathRef>* list;

    bool operator()(SuccessorPair* pair) const {
        Path* predecessor = list->front().get();
        PathRef node;
        try {
            node = new Path(predecessor, pair->second, pair->first);
        } catch (...) {
            // The node that was to take the state over was never made.
            SymbolicState::release(pair->first);
            throw;
        }
        list->push_back(std::move(node));
        return true;
    }
};

PairFilter* createStage(const FilterConfiguration& registry, const char* name,
                        pipeline::ConnectableCollection& owner) {
    PairFilter* stage = nullptr;
    registry.create(name, stage);
    if (stage == nullptr) throw Bug("Trace replay needs the successor and delay filters");
    owner.add(stage);
    return stage;
}

}  // namespace

void collectCandidates(const FilterConfiguration& registry, const SymbolicState* initial,
                       Trace& trace, std::list<PathRef>& candidates) {
    pipeline::ConnectableCollection stages;
    PairFilter* delay = createStage(registry, filter_names::DELAY, stages);
    PairFilter* successor = createStage(registry, filter_names::SUCCESSOR, stages);
    auto* append = new pipeline::FunctionToSinkAdapter<Append, SuccessorPair>(Append{&candidates});
    stages.add(append);

    stages.setPropertyAll(pipeline::KEY_SYSTEM, initial->system);
    stages.initialiseAll();
    successor->connect(delay);
    delay->connect(append);

    // Each generation of nodes follows a null marker; the nodes before it are
    // the generation being expanded.
    candidates.push_back(PathRef());
    SuccessorPair start(SymbolicState::clone(initial), ConstEdgeArray::empty);
    delay->put(&start);

    for (trace.reset(); !trace.atEnd(); trace.next()) {
        candidates.pop_front();
        candidates.push_back(PathRef());
        while (candidates.front()) {
            SuccessorPair step(SymbolicState::clone(candidates.front()->getState()),
                               trace.current());
            successor->put(&step);
            candidates.pop_front();
        }
    }
    candidates.pop_front();
    stages.finishAll();
}

PathRef rebuildPath(const FilterConfiguration& registry, const SymbolicState* initial, Trace& trace,
                    TCTLExpression* formula) {
    std::list<PathRef> candidates;
    collectCandidates(registry, initial, trace, candidates);
    if (formula == nullptr) return candidates.empty() ? PathRef() : candidates.front();

    constexpr int32_t kUnsatisfied = 1073741823;
    int32_t best = kUnsatisfied;
    PathRef chosen;
    for (const PathRef& candidate : candidates) {
        // The list's room comes before the copy it holds.
        StateList states;
        states.reserve(1);
        states.push_back(SymbolicState::clone(candidate->getState()));
        try {
            formula->filter(states);
        } catch (...) {
            for (SymbolicState* state : states) SymbolicState::release(state);
            throw;
        }
        const int32_t value = states.empty() ? kUnsatisfied : 0;
        for (SymbolicState* state : states) SymbolicState::release(state);
        if (value < best) {
            best = value;
            chosen = candidate;
        }
    }
    return chosen;
}
