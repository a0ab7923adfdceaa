/*
 * Decides in two rounds whether part of a state is deadlocked. isDeadlocked sends a copy through
 * the transition filter, whose sink onTransition tries transitions without clock guards at once
 * and stores the undecided ones; the second round replays the stored ones and subtracts what they
 * enable from a diagram. Both rounds end in onSuccessor, which learns what to do from the members
 * mode, transition and current, so these must be set before each put into successors, and calls
 * for different states must not overlap.
 */
#include "verifier/filters/deadlock_detector.h"

#include <algorithm>

#include "cdd/apply.h"
#include "cdd/reduce.h"
#include "dbm/delay.h"
#include "pipeline/function_to_sink_adapter.h"
#include "pipeline/property_keys.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/time_may_pass.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/model/edge.h"
#include "verifier/model/region.h"
#include "verifier/model/region_cdd.h"
#include "verifier/model/state_list.h"

namespace {

template <typename F>
pipeline::Sink<SuccessorPair>* adapter(F function) {
    return new pipeline::FunctionToSinkAdapter<F, SuccessorPair>(function);
}

// The diagram minus a zone, reduced.
CDDHandle without(const CDDHandle& diagram, const int32_t* zone) {
    const CDDHandle removed = region::toCDD(zone);
    const CDDHandle rest = cdd_apply(diagram, cdd_not(removed), cdd_op_and);
    // An unreduced diagram may hold nothing but contradictory paths and still differ from
    // cdd_false, which the callers compare against to detect emptiness.
    return CDDHandle(cdd_reduce(rest));
}

}  // namespace

DeadlockDetector::DeadlockDetector() {
    members.add(transitions = TransitionFilter::create());
    members.add(successors = SuccessorFilter::create());
    auto* onTransitions = adapter([this](SuccessorPair* item) { return onTransition(item); });
    transitions->setOwnedSink(onTransitions);
    transitions->connect(onTransitions);
    auto* onSuccessors = adapter([this](SuccessorPair* item) { return onSuccessor(item); });
    successors->setOwnedSink(onSuccessors);
    successors->connect(onSuccessors);
}

void DeadlockDetector::setProperty(const char* key, const void* value) {
    CompoundFilter::setProperty(key, value);
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_EXPRESSION) {
        auto* formula = static_cast<TCTLExpression*>(const_cast<void*>(value));
        negation = formula != nullptr ? formula->negate() : TCTLExpressionRef();
        convex = formula == nullptr || formula->isConvex();
    }
}

bool DeadlockDetector::put(SuccessorPair* item) {
    if (isDeadlocked(item->first)) {
        const int32_t id = item->first->getTraceId();
        WitnessPair witness(id, id);
        next->put(&witness);
    }
    return true;
}

bool DeadlockDetector::mayPass() {
    // Asked at most once per state; isDeadlocked resets the answer to -1.
    if (currentMayPass < 0) currentMayPass = timeMayPass(*current) ? 1 : 0;
    return currentMayPass != 0;
}

bool DeadlockDetector::onTransition(SuccessorPair* item) {
    // The state is released only with the item that has no edges. For other items it is left
    // untouched, so the quick trial below works on a clone.
    if (item->second.isEmpty()) {
        SymbolicState::release(item->first);
        return unguarded;
    }
    if (unguarded) return true;
    bool clockGuard = false;
    for (Edge* edge : item->second) {
        // One edge with a clock guard is enough to postpone the whole transition; an edge without
        // a guard counts as testing no clock.
        clockGuard = clockGuard || (edge->guardFormula && !edge->guardFormula->isDataOnly());
    }
    const ConstEdgeArray edges = ConstEdgeArray::intern(item->second);
    if (clockGuard) {
        guarded.push_back(edges);
        return false;
    }
    // Enabled on the whole state; it settles the question only when the
    // successor's invariants admit all of it.
    mode = Mode::quick;
    transition = edges;
    SuccessorPair successor(SymbolicState::clone(item->first), edges);
    successors->put(&successor);
    // A quick trial that proved nothing leaves the transition to the exact round.
    if (!unguarded) guarded.push_back(edges);
    return unguarded;
}

bool DeadlockDetector::onSuccessor(SuccessorPair* item) {
    SymbolicState* successor = item->first;
    try {
        int32_t* zone = successor->zone;
        if (mode == Mode::quick) {
            // Saved because checkInvariants may shrink the zone in place. If x ranges over 0 to 5,
            // an invariant x <= 9 cuts nothing and settles the question, while x <= 3 cuts the
            // zone and leaves it open.
            savedZone.assign(zone, zone + region::sizeInWords(region::dimension(zone)));
            if (successor->checkInvariants() && region::equal(zone, savedZone.data())) {
                unguarded = true;
            }
        } else if (deadlocked.get() != cdd_false && successor->checkInvariants()) {
            system->preimage(*current, transition, zone);
            if (!region::isEmpty(zone)) {
                // Whoever can wait until the transition is enabled is not deadlocked either. For a
                // state with x from 0 to 10 and a preimage from 2 to 4, this removes 0 to 4 and
                // leaves 4 < x <= 10.
                if (mayPass()) dbm_past(region::matrix(zone), region::dimension(zone), 1);
                deadlocked = without(deadlocked, zone);
            }
        }
    } catch (...) {
        SymbolicState::release(successor);
        throw;
    }
    SymbolicState::release(successor);
    return true;
}

SymbolicState* DeadlockDetector::delayedCopy() {
    SymbolicState* delayed = SymbolicState::clone(current);
    try {
        if (mayPass()) {
            delayed->delay();
            delayed->checkInvariants();
        }
    } catch (...) {
        SymbolicState::release(delayed);
        throw;
    }
    return delayed;
}

bool DeadlockDetector::isDeadlocked(SymbolicState* state) {
    guarded.clear();
    unguarded = false;
    current = state;
    currentMayPass = -1;
    // For a convex formula the copy is put off until the exact round, so a quick verdict saves
    // making it.
    SymbolicState* delayed = convex ? nullptr : delayedCopy();
    try {
        transitions->put(SymbolicState::clone(delayed != nullptr ? delayed : state));
    } catch (...) {
        SymbolicState::release(delayed);
        throw;
    }
    if (unguarded) {
        SymbolicState::release(delayed);
        return false;
    }

    if (delayed == nullptr) delayed = delayedCopy();
    StateList rest;
    try {
        deadlocked = region::toCDD(state->zone);
        mode = Mode::exact;
        for (ConstEdgeArray edges : guarded) {
            if (deadlocked.get() == cdd_false) break;
            transition = edges;
            SuccessorPair successor(SymbolicState::clone(delayed), edges);
            successors->put(&successor);
        }
        if (deadlocked.get() == cdd_false) {
            SymbolicState::release(delayed);
            return false;
        }
        rest.push_back(delayed);
        // The list owns the copy now; clearing the pointer keeps the handler below from releasing
        // it twice.
        delayed = nullptr;
        if (negation) negation->filter(rest);
        for (SymbolicState* part : rest) {
            if (deadlocked.get() != cdd_false) {
                // The parts violate the formula once the negation has filtered them, so their time
                // predecessors are the valuations from which a delay leaves it.
                dbm_past(region::matrix(part->zone), region::dimension(part->zone), 1);
                deadlocked = without(deadlocked, part->zone);
            }
        }
    } catch (...) {
        SymbolicState::release(delayed);
        for (SymbolicState* part : rest) SymbolicState::release(part);
        throw;
    }
    for (SymbolicState* part : rest) SymbolicState::release(part);
    return deadlocked.get() != cdd_false;
}
