/*
 * Copies both variable arrays at construction, so the update's writes land in the copies, and
 * turns clock assignments into flags and a count.
 */
#include "server/reset_recorder.h"

ResetRecorder::ResetRecorder(PublicState& wrapped, uint32_t variableCount, uint32_t metaCount,
                             uint8_t* flags, uint32_t clockCount, uint32_t* count)
    : wrapped(wrapped),
      variables(wrapped.getVariables(), wrapped.getVariables() + variableCount),
      metaVariables(wrapped.getMetaVariables(), wrapped.getMetaVariables() + metaCount),
      flags(flags),
      clockCount(clockCount),
      count(count) {}

void ResetRecorder::assignClock(int32_t clock, int32_t) {
    if (clock < 0 || static_cast<uint32_t>(clock) >= clockCount) return;
    // A clock assigned twice counts once; flags already set by the caller add nothing.
    if (flags[clock] == 0) {
        flags[clock] = 1;
        ++*count;
    }
}
