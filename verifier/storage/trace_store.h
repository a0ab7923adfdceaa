#ifndef TESSEL_VERIFIER_STORAGE_TRACE_STORE_H
#define TESSEL_VERIFIER_STORAGE_TRACE_STORE_H

// Records, for every state a search produces, the transition that produced
// it and the entry of the state it came from; traces are read back by
// following these links. An entry's id is what push returned; -1 is no
// entry, and every state carries the id of its entry as its trace id.

#include <cstdint>

#include "base/object.h"
#include "verifier/model/const_edge_array.h"
#include "verifier/storage/trace.h"

class TraceStore : public base::Object {
  public:
    // Records a step from the state of entry `predecessor` (-1 for a root,
    // with the null step) and returns the new entry's id.
    virtual int32_t push(ConstEdgeArray step, int32_t predecessor) = 0;
    // Removes the last entry.
    virtual void pop() = 0;
    // The steps from the root of the entry's chain to the entry.
    virtual TraceRef createFullTrace(int32_t id) = 0;
    // The steps from the state of entry `from` to that of entry `to`; `from`
    // must be on the predecessor chain of `to`.
    virtual TraceRef createTrace(int32_t from, int32_t to) = 0;
};

using TraceStoreRef = base::Ref<TraceStore>;

#endif
