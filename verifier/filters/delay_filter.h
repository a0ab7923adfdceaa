#ifndef TESSEL_VERIFIER_FILTERS_DELAY_FILTER_H
#define TESSEL_VERIFIER_FILTERS_DELAY_FILTER_H

// Lets time pass in a successor where it may (see time_may_pass.h), then
// restricts it by the invariants of its locations; a successor that no
// valuation of its invariants admits is released and answered false.
// Evaluation errors release the state before they leave; once the pair is
// handed on, the successor sink owns it.

#include "pipeline/abstract_filter.h"
#include "verifier/storage/successor_pair.h"

class DelayFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    static DelayFilter* create() { return new DelayFilter(); }

    bool put(SuccessorPair* item) override;
};

#endif
