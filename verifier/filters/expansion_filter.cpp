/*
 * Explores a state's selected successors on the spot and sends them on ahead of the state itself.
 * A clone enters the transition filter, step picks successors, and those that survive the later
 * stages reach a passed/waiting list, from which put takes waiting states to expand them in turn.
 * The properties must be set before initialise, which chooses and connects the stages by them.
 */
#include "verifier/filters/expansion_filter.h"

#include "pipeline/function_to_sink_adapter.h"
#include "pipeline/property_keys.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/successor_to_symbolic_state_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/model/bug.h"
#include "verifier/model/edge.h"
#include "verifier/model/process.h"
#include "verifier/storage/trace_store_filter.h"

ExpansionFilter2::ExpansionFilter2() {
    members.add(transitionFilter = TransitionFilter::create());
    members.add(copyFilter = LazyCopyFilter::create());
    members.add(priorityFilter = PriorityFilter::create());
    members.add(successorFilter = SuccessorFilter::create());
    members.add(delayFilter = DelayFilter::create());
    members.add(toStateFilter = new SuccessorToSymbolicStateFilter());
    members.add(traceStoreFilter = TraceStoreFilter::create());
}

ExpansionFilter2::~ExpansionFilter2() = default;

void ExpansionFilter2::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_STATISTICS) return;
    CompoundFilter::setProperty(key, value);
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_TRACESTORE) {
        recordTrace = value != nullptr;
    } else if (key == pipeline::KEY_PWLISTFACTORY) {
        // The list is made once and later factories are ignored, since initialise connects a
        // single list.
        if (list == nullptr && value != nullptr) {
            list = listFactoryFrom<PassedWaitingListFactory>(value)();
            members.add(list);
        }
    } else if (key == pipeline::KEY_SPACEOPT && value != nullptr) {
        spaceOptimisation = *static_cast<const int32_t*>(value);
    }
}

void ExpansionFilter2::initialise() {
    if (list == nullptr) throw Bug("Expansion filter without a passed/waiting list");
    CompoundFilter::initialise();

    pipeline::AbstractFilter<SuccessorPair, SuccessorPair>* copyStage = copyFilter;
    if (system && system->hasPriorities) copyStage = priorityFilter;
    transitionFilter->connect(copyStage);
    auto step = [this](SuccessorPair* item) { return this->step(item); };
    auto* adapter = new pipeline::FunctionToSinkAdapter<decltype(step), SuccessorPair>(step);
    copyStage->setOwnedSink(adapter);
    copyStage->connect(adapter);
    // With traces on, the store sits before the delay filter, so it receives a successor before
    // delay and invariants are applied.
    pipeline::Sink<SuccessorPair>* afterSuccessor = delayFilter;
    if (recordTrace) {
        traceStoreFilter->connect(delayFilter);
        afterSuccessor = traceStoreFilter;
    }
    successorFilter->connect(afterSuccessor);
    delayFilter->connect(list);
    list->connect(toStateFilter);
    toStateFilter->connect(next);
}

bool ExpansionFilter2::step(SuccessorPair* item) {
    SymbolicState* state = item->first;
    // The targets are set first so that isCommitted judges the locations entered, not those left.
    for (Edge* edge : item->second) {
        state->setLocation(static_cast<uint32_t>(edge->process->index), edge->target);
    }
    // With the value 2 uncommitted successors pass too; with 0 put does not get this far.
    if (spaceOptimisation != 2 && !state->isCommitted()) {
        SymbolicState::release(state);
        return false;
    }
    if (state->noLoopEntryTargets(item->second)) return successorFilter->put(item);
    SymbolicState::release(state);
    return false;
}

bool ExpansionFilter2::put(SymbolicState* state) {
    if (spaceOptimisation == 0) return next->put(state);
    try {
        // The filter takes over what it is given, and the original is still needed for the last
        // line.
        transitionFilter->put(SymbolicState::clone(state));
        SymbolicStateReference* reference = nullptr;
        // Expanding a waiting state can add further ones, so the loop runs until the list has none
        // left.
        while (list->get(&reference)) {
            SymbolicState* waiting = SymbolicState::allocate(*system);
            reference->getState(waiting);
            reference->release(true);
            transitionFilter->put(waiting);
        }
    } catch (...) {
        // States left waiting would otherwise be expanded along with the next state put here.
        list->clearWaiting();
        SymbolicState::release(state);
        throw;
    }
    // Outside the try, as next owns the state now; its answer alone is returned, whatever the
    // expansion yielded.
    return next->put(state);
}
