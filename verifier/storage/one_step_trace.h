/*
 * Wraps a single step as a trace whose position is one flag: next sets it and reset clears it.
 */
#ifndef TESSEL_VERIFIER_STORAGE_ONE_STEP_TRACE_H
#define TESSEL_VERIFIER_STORAGE_ONE_STEP_TRACE_H

// A trace of exactly one step.

#include "verifier/storage/trace.h"

class OneStepTrace : public Trace {
  public:
    explicit OneStepTrace(ConstEdgeArray step) : step(step) {}

    void reset() override { done = false; }
    void next() override { done = true; }
    int32_t size() override { return 1; }
    // Still the step once the end is reached, so only atEnd tells.
    ConstEdgeArray current() override { return step; }
    bool atEnd() override { return done; }

  private:
    ConstEdgeArray step;
    bool done = false;
};

#endif
