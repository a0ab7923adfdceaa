/*
 * Turns the trace id a state arrives with, its predecessor's entry, into its own before the next
 * stage sees it.
 */
#include "verifier/storage/trace_store_filter.h"

#include "pipeline/property_keys.h"
#include "verifier/model/symbolic_state.h"

void TraceStoreFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_TRACESTORE) {
        store = static_cast<TraceStore*>(const_cast<void*>(value));
    }
}

bool TraceStoreFilter::put(SuccessorPair* item) {
    if (!store) return next->put(item);
    SymbolicState* state = item->first;
    try {
        state->traceId = store->push(item->second, state->getTraceId());
    } catch (...) {
        // The item is ours until it is passed on.
        SymbolicState::release(state);
        throw;
    }
    const bool taken = next->put(item);
    // pop removes the last entry, so a stage that refuses must leave no later push behind.
    if (!taken) store->pop();
    return taken;
}
