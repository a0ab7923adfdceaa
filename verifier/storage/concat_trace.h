#ifndef TESSEL_VERIFIER_STORAGE_CONCAT_TRACE_H
#define TESSEL_VERIFIER_STORAGE_CONCAT_TRACE_H

// Two traces read one after the other. Reading switches to the second part
// without resetting it; reset resets both.

#include "verifier/storage/trace.h"

class ConcatTrace : public Trace {
  public:
    ConcatTrace(TraceRef first, TraceRef second);

    // The first alone when the second is empty, the second alone when the
    // first is empty, otherwise a trace of both. The parts are not reset.
    static TraceRef concat(const TraceRef& first, const TraceRef& second);

    void reset() override;
    void next() override;
    int32_t size() override { return first->size() + second->size(); }
    // The empty edge array past the end.
    ConstEdgeArray current() override { return active ? active->current() : ConstEdgeArray::empty; }
    bool atEnd() override { return !active; }

  private:
    TraceRef first;
    TraceRef second;
    // The part being read; null past the end of both.
    TraceRef active;
};

#endif
