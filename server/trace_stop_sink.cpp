/*
 * Each pair overwrites the one before, then the owner's stop property is set.
 */
#include "server/trace_stop_sink.h"

#include "pipeline/property_keys.h"

bool TraceStopSink::put(WitnessPair* pair) {
    found = true;
    first = pair->first;
    second = pair->second;
    const bool stop = true;
    owner->setProperty(pipeline::KEY_STOP, &stop);
    return true;
}
