#include "server/trace_rebuild.h"

#include <memory>

#include "pipeline/abstract_filter.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/filter.h"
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

template <typename Stage>
Stage* createStage(const FilterConfiguration& registry, const char* name,
                   pipeline::ConnectableCollection& owner) {
    Stage* stage = nullptr;
    registry.create(name, stage);
    if (stage == nullptr) throw Bug("Trace replay needs the registry's stages");
    owner.add(stage);
    return stage;
}

// Replays the trace generation by generation into `candidates`, as
// collectCandidates describes: `start` takes the initial state's pair, and
// step(state, edges) puts the state of every node of a generation, a copy
// it owns, with the current step's edges into the stages, whose results
// the append adapter made by wire adds as the next generation.
template <typename Wire, typename Step>
void replay(const SymbolicState* initial, Trace& trace, std::list<PathRef>& candidates, Wire wire,
            Step step) {
    pipeline::ConnectableCollection stages;
    auto append = std::make_unique<pipeline::FunctionToSinkAdapter<Append, SuccessorPair>>(
        Append{&candidates});
    pipeline::Sink<SuccessorPair>* start = wire(stages, append.get());
    stages.add(append.release());
    stages.setPropertyAll(pipeline::KEY_SYSTEM, initial->system);
    stages.initialiseAll();

    // Each generation of nodes follows a null marker; the nodes before it are
    // the generation being expanded.
    candidates.push_back(PathRef());
    SuccessorPair first(SymbolicState::clone(initial), ConstEdgeArray::empty);
    start->put(&first);

    for (trace.reset(); !trace.atEnd(); trace.next()) {
        candidates.pop_front();
        candidates.push_back(PathRef());
        while (candidates.front()) {
            step(SymbolicState::clone(candidates.front()->getState()), trace.current());
            candidates.pop_front();
        }
    }
    candidates.pop_front();
    stages.finishAll();
}

// The first candidate whose final state the formula keeps in part, or null.
PathRef firstSatisfying(const std::list<PathRef>& candidates, TCTLExpression* formula) {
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

}  // namespace

void collectCandidates(const FilterConfiguration& registry, const SymbolicState* initial,
                       Trace& trace, std::list<PathRef>& candidates) {
    PairFilter* successor = nullptr;
    auto wire = [&](pipeline::ConnectableCollection& stages, pipeline::Sink<SuccessorPair>* end) {
        PairFilter* delay = createStage<PairFilter>(registry, filter_names::DELAY, stages);
        successor = createStage<PairFilter>(registry, filter_names::SUCCESSOR, stages);
        successor->connect(delay);
        delay->connect(end);
        return delay;
    };
    auto step = [&successor](SymbolicState* state, ConstEdgeArray edges) {
        SuccessorPair pair(state, edges);
        successor->put(&pair);
    };
    replay(initial, trace, candidates, wire, step);
}

PathRef rebuildPath(const FilterConfiguration& registry, const SymbolicState* initial, Trace& trace,
                    TCTLExpression* formula) {
    std::list<PathRef> candidates;
    collectCandidates(registry, initial, trace, candidates);
    if (formula == nullptr) return candidates.empty() ? PathRef() : candidates.front();
    return firstSatisfying(candidates, formula);
}

bool replaysExactly(const FilterConfiguration& registry, const SymbolicState* initial,
                    Trace& trace, TCTLExpression* formula) {
    std::list<PathRef> candidates;
    pipeline::Filter<SymbolicState, SuccessorPair>* transition = nullptr;
    // The successor filter takes only the transition of the trace's step:
    // the others went through the copy stage, which in a network with
    // priorities cut the step's zone where they block it.
    ConstEdgeArray wanted = ConstEdgeArray::empty;
    auto wire = [&](pipeline::ConnectableCollection& stages, pipeline::Sink<SuccessorPair>* end) {
        PairFilter* delay = createStage<PairFilter>(registry, filter_names::DELAY, stages);
        PairFilter* successor = createStage<PairFilter>(registry, filter_names::SUCCESSOR, stages);
        PairFilter* copy = createStage<PairFilter>(registry, filter_names::COPY, stages);
        transition = createStage<pipeline::Filter<SymbolicState, SuccessorPair>>(
            registry, filter_names::TRANSITION, stages);
        auto select = [successor, &wanted](SuccessorPair* pair) {
            if (pair->second == wanted) return successor->put(pair);
            SymbolicState::release(pair->first);
            return false;
        };
        auto* only = new pipeline::FunctionToSinkAdapter<decltype(select), SuccessorPair>(select);
        stages.add(only);
        transition->connect(copy);
        copy->connect(only);
        successor->connect(delay);
        delay->connect(end);
        return delay;
    };
    auto step = [&](SymbolicState* state, ConstEdgeArray edges) {
        wanted = edges;
        transition->put(state);
    };
    replay(initial, trace, candidates, wire, step);
    return static_cast<bool>(firstSatisfying(candidates, formula));
}
