#ifndef TESSEL_VERIFIER_STORAGE_NULL_TRACE_H
#define TESSEL_VERIFIER_STORAGE_NULL_TRACE_H

// The trace of no steps.

#include "verifier/storage/trace.h"

class NullTrace : public Trace {
  public:
    void reset() override {}
    void next() override {}
    int32_t size() override { return 0; }
    // The empty edge array, at any time.
    ConstEdgeArray current() override { return ConstEdgeArray::empty; }
    bool atEnd() override { return true; }
};

#endif
