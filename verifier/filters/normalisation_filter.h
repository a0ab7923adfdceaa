#ifndef TESSEL_VERIFIER_FILTERS_NORMALISATION_FILTER_H
#define TESSEL_VERIFIER_FILTERS_NORMALISATION_FILTER_H

// Extrapolation by maximal constants that respects difference constraints
// ("normalisation-filter", "difference-normalisation-filter"). initialise
// builds the inner chain from the query's constants (the info received)
// plus the model's, and the differences logged by the search for bounds
// with many values (DifferenceBoundLog): active clock reduction, a
// SplitFilter when there are difference constraints, BasicNormFilter, then
// the successor given by connect. Initialising again replaces the chain.

#include "pipeline/compound_filter.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class NormalisationFilter : public pipeline::CompoundFilter<SuccessorPair, SuccessorPair> {
  public:
    static NormalisationFilter* create() { return new NormalisationFilter(); }

    void initialise() override;
    // "old-quellant:SYSTEM", "old-quellant:EXPRESSION_INFO" (copied); every
    // key then goes to the inner filters.
    void setProperty(const char* key, const void* value) override;
    bool put(SuccessorPair* item) override { return head->put(item); }

    // Number of inner filters (for inspection).
    std::size_t chainLength() const { return members.size(); }
    // Number of difference constraints split along (for inspection).
    uint64_t differenceCount() const { return differences; }

  private:
    NormalisationInfo info;
    base::Ref<System> system;
    pipeline::Sink<SuccessorPair>* head = nullptr;
    uint64_t differences = 0;
};

#endif
