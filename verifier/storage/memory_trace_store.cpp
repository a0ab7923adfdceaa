/*
 * Records steps as entries that name their predecessor by position, and rebuilds a trace by
 * walking those links backwards, prepending each step so that the result reads forwards. Both
 * builders demand that a predecessor's id be smaller than the entry's own, which bounds the walk.
 */
#include "verifier/storage/memory_trace_store.h"

#include "base/object.h"
#include "verifier/model/bug.h"
#include "verifier/storage/mts_trace.h"
#include "verifier/storage/null_trace.h"

int32_t MemoryTraceStore::push(ConstEdgeArray step, int32_t predecessor) {
    entries.push_back(Entry{step, predecessor});
    return size() - 1;
}

void MemoryTraceStore::pop() {
    if (!entries.empty()) entries.pop_back();
}

TraceRef MemoryTraceStore::createFullTrace(int32_t id) {
    if (!isEntry(id)) return TraceRef(new NullTrace);
    base::Ref<MTSTrace> trace(new MTSTrace);
    for (;;) {
        const Entry& entry = entries[id];
        // The root's step is left out: with root 0, entry 1 after 0 and entry 2 after 1, id 2
        // yields the steps of 1 and 2.
        if (entry.predecessor == -1) break;
        // Entries only ever lead back to older ones; anything else would
        // never reach a root.
        if (entry.predecessor < 0 || entry.predecessor >= id) {
            throw Bug("Invalid predecessor in MemoryTraceStore::createFullTrace");
        }
        trace->prepend(entry.step);
        id = entry.predecessor;
    }
    trace->reset();
    return trace;
}

TraceRef MemoryTraceStore::createTrace(int32_t from, int32_t to) {
    if (from == to || !isEntry(to) || from >= size()) return TraceRef(new NullTrace);
    base::Ref<MTSTrace> trace(new MTSTrace);
    while (to != from) {
        const Entry& entry = entries[to];
        // When from is not on the chain, the walk goes on down to a root, whose predecessor of -1
        // raises the Bug.
        if (entry.predecessor < 0 || entry.predecessor >= to) {
            throw Bug("Invalid arguments in call to MemoryTraceStore::createTrace");
        }
        trace->prepend(entry.step);
        to = entry.predecessor;
    }
    trace->reset();
    return trace;
}
