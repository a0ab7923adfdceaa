#ifndef TESSEL_VERIFIER_FILTERS_UNBOUNDEDNESS_DETECTOR_H
#define TESSEL_VERIFIER_FILTERS_UNBOUNDEDNESS_DETECTOR_H

// The time-divergence witness of the liveness search: a state in which time
// may pass and no clock has an upper bound, so time can pass for ever
// inside the formula. Reports (id, id); always answers true.

#include "base/object.h"
#include "pipeline/abstract_filter.h"
#include "verifier/filters/witness_pair.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class UnboundednessDetector : public pipeline::AbstractFilter<SuccessorPair, WitnessPair> {
  public:
    // "old-quellant:SYSTEM" (counted).
    void setProperty(const char* key, const void* value) override;
    bool put(SuccessorPair* item) override;

  private:
    base::Ref<System> system;
};

#endif
