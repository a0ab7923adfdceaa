#ifndef TESSEL_VERIFIER_STORAGE_MTS_TRACE_H
#define TESSEL_VERIFIER_STORAGE_MTS_TRACE_H

// A trace read back from a trace store: its steps, filled by prepending while
// the store's predecessor links are followed backwards.

#include <cstdint>
#include <deque>

#include "verifier/storage/trace.h"

class MTSTrace : public Trace {
  public:
    void prepend(ConstEdgeArray step) { steps.push_front(step); }

    void reset() override { cursor = 0; }
    void next() override {
        if (!atEnd()) ++cursor;
    }
    int32_t size() override { return static_cast<int32_t>(steps.size()); }
    // The empty edge array past the end.
    ConstEdgeArray current() override { return atEnd() ? ConstEdgeArray::empty : steps[cursor]; }
    bool atEnd() override { return cursor >= steps.size(); }

  private:
    std::deque<ConstEdgeArray> steps;
    size_t cursor = 0;
};

#endif
