#ifndef TESSEL_VERIFIER_STORAGE_TRACE_H
#define TESSEL_VERIFIER_STORAGE_TRACE_H

// A diagnostic trace: the transitions from one state to another, read with
// its own cursor, which every holder of the trace shares.

#include <cstdint>

#include "base/object.h"
#include "verifier/model/const_edge_array.h"

class Trace : public base::Object {
  public:
    // Back to the first step.
    virtual void reset() = 0;
    // Advances one step.
    virtual void next() = 0;
    // Number of steps.
    virtual int32_t size() = 0;
    // The current step; only while not at the end.
    virtual ConstEdgeArray current() = 0;
    // Past the last step.
    virtual bool atEnd() = 0;
};

using TraceRef = base::Ref<Trace>;

#endif
