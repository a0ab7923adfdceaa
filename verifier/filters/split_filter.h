#ifndef TESSEL_VERIFIER_FILTERS_SPLIT_FILTER_H
#define TESSEL_VERIFIER_FILTERS_SPLIT_FILTER_H

// Splits a zone that meets both a difference constraint (i, j, b) and its
// complement (j, i, 1 - b) into the two parts, passing the item on once for
// each (the constraint's side first, then a copy restricted to the
// complement); any other zone passes unchanged. Only NormalisationFilter
// creates it, one per difference constraint.

#include <cstdint>

#include "dbm/bound.h"
#include "pipeline/abstract_filter.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class SplitFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    SplitFilter(System* system, uint32_t i, uint32_t j, dbm_bound_t bound,
                pipeline::Sink<SuccessorPair>* successor);

    // After a split, true when either part was taken.
    bool put(SuccessorPair* item) override;

  private:
    base::Ref<System> system;
    uint32_t i;
    uint32_t j;
    dbm_bound_t bound;
};

#endif
