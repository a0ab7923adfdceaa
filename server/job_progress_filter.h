#pragma once

#include "pipeline/abstract_filter.h"
#include "verifier/model/symbolic_state.h"

class AbstractJob;

// A pass-through stage that reports every state it sees to the running job
// ("progress-filter").
class JobProgressFilter : public pipeline::AbstractFilter<SymbolicState, SymbolicState> {
  public:
    static JobProgressFilter* create() { return new JobProgressFilter(); }

    // "old-quellant:JOB": the job to report to; other keys are ignored.
    void setProperty(const char* key, const void* value) override;
    // Reports progress, then answers what the successor answers.
    bool put(SymbolicState* state) override;

  private:
    AbstractJob* job = nullptr;
};
