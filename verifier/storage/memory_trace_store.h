#ifndef TESSEL_VERIFIER_STORAGE_MEMORY_TRACE_STORE_H
#define TESSEL_VERIFIER_STORAGE_MEMORY_TRACE_STORE_H

// The trace store in memory: entries appended and removed at the back of a
// queue that never moves what it holds; ids are positions. An id from the
// number of entries up counts as no entry. Steps are interned edge arrays,
// which live as long as the program: nothing here owns them.

#include <cstdint>
#include <deque>

#include "verifier/storage/trace_store.h"

class MemoryTraceStore : public TraceStore {
  public:
    struct Entry {
        // Null in a root entry.
        ConstEdgeArray step;
        // -1 in a root entry.
        int32_t predecessor;
    };

    int32_t push(ConstEdgeArray step, int32_t predecessor) override;
    // Nothing on an empty store.
    void pop() override;
    TraceRef createFullTrace(int32_t id) override;
    // Raises Bug "Invalid arguments in call to MemoryTraceStore::createTrace"
    // when `from` is not on the chain of `to`.
    TraceRef createTrace(int32_t from, int32_t to) override;

    int32_t size() const { return static_cast<int32_t>(entries.size()); }

  private:
    bool isEntry(int32_t id) const { return id >= 0 && id < size(); }

    std::deque<Entry> entries;
};

#endif
