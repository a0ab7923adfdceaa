/*
 * Checks the state of each incoming pair, ignoring the edges, and sends a stack-held witness
 * downstream when time can diverge there; the next stage's answer is dropped.
 */
#include "verifier/filters/unboundedness_detector.h"

#include "pipeline/property_keys.h"
#include "verifier/filters/time_may_pass.h"

void UnboundednessDetector::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) system = static_cast<System*>(const_cast<void*>(value));
}

bool UnboundednessDetector::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    if (timeMayPass(*state) && state->isUnbounded()) {
        WitnessPair witness(state->getTraceId(), state->getTraceId());
        next->put(&witness);
    }
    return true;
}
