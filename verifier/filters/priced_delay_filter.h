#ifndef TESSEL_VERIFIER_FILTERS_PRICED_DELAY_FILTER_H
#define TESSEL_VERIFIER_FILTERS_PRICED_DELAY_FILTER_H

// The delay filter of priced models: where time may pass it takes the cost
// rate of the state's locations and asks the state for a priced delay, which
// does not exist yet (Bug "Not implemented"). Nothing creates it by name.

#include "pipeline/abstract_filter.h"
#include "verifier/storage/successor_pair.h"

class PricedDelayFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    bool put(SuccessorPair* item) override;
};

#endif
