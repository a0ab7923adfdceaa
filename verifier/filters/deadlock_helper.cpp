/*
 * Runs a state through a private chain of filters and whittles down a diagram of its zone as
 * successors arrive. compute resets the shared members and then pushes a clone into the chain;
 * step is the chain's end and works within that put, so the diagram is complete when put returns.
 * Calls on a shared helper must therefore not overlap.
 */
#include "verifier/filters/deadlock_helper.h"

#include "cdd/apply.h"
#include "cdd/reduce.h"
#include "dbm/delay.h"
#include "pipeline/function_to_sink_adapter.h"
#include "pipeline/property_keys.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/time_may_pass.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/model/region.h"
#include "verifier/model/region_cdd.h"

DeadlockHelper::DeadlockHelper() {
    head = TransitionFilter::create();
    members.add(head);
    auto* copy = LazyCopyFilter::create();
    members.add(copy);
    auto* successor = SuccessorFilter::create();
    members.add(successor);
    auto step = [this](SuccessorPair* item) { return this->step(item); };
    auto* adapter = new pipeline::FunctionToSinkAdapter<decltype(step), SuccessorPair>(step);
    members.add(adapter);
    head->connect(copy);
    copy->connect(successor);
    successor->connect(adapter);
}

DeadlockHelper::~DeadlockHelper() {
    members.finishAll();
}

void DeadlockHelper::setProperty(const char* key, const void* value) {
    members.setPropertyAll(key, value);
    if (key == pipeline::KEY_SYSTEM) system = static_cast<System*>(const_cast<void*>(value));
}

void DeadlockHelper::initialise() {
    members.initialiseAll();
}

CDDHandle DeadlockHelper::compute(SymbolicState* state) {
    currentState = state;
    mayPass = -1;
    deadlocked = region::toCDD(state->zone);
    // The chain gets a clone because step still needs the untouched original for preimages, and
    // the caller keeps it.
    head->put(SymbolicState::clone(state));
    return deadlocked;
}

bool DeadlockHelper::step(SuccessorPair* item) {
    SymbolicState* successor = item->first;
    try {
        if (successor->checkInvariants()) {
            int32_t* zone = successor->zone;
            // Overwrites the successor's zone in place; nothing later needs its old value.
            system->preimage(*currentState, item->second, zone);
            if (!region::isEmpty(zone)) {
                if (mayPass < 0) mayPass = timeMayPass(*currentState) ? 1 : 0;
                if (mayPass != 0) dbm_past(region::matrix(zone), region::dimension(zone), 1);
                const CDDHandle enabled = region::toCDD(zone);
                // If time may not pass, taking 2 <= x <= 4 out of 0 <= x <= 10 leaves two separate
                // pieces, which a diagram can hold but a single zone cannot.
                const CDDHandle rest = cdd_apply(deadlocked, cdd_not(enabled), cdd_op_and);
                deadlocked = cdd_reduce(rest);
            }
        }
    } catch (...) {
        SymbolicState::release(successor);
        throw;
    }
    SymbolicState::release(successor);
    return true;
}
