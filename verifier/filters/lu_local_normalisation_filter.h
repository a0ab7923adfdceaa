#ifndef TESSEL_VERIFIER_FILTERS_LU_LOCAL_NORMALISATION_FILTER_H
#define TESSEL_VERIFIER_FILTERS_LU_LOCAL_NORMALISATION_FILTER_H

// Diagonal extrapolation by separate lower and upper constants per location
// ("lu-local-normalisation-filter"): the analysis of LocalNormalisationFilter
// kept as (clock, lower, upper) triples per location. With
// "old-quellant:EXTRAPOLATE_LU" false before initialise, both constants of
// every triple become the larger one.

#include <cstdint>
#include <vector>

#include "pipeline/abstract_filter.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class LULocalNormalisationFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    struct Triple {
        uint32_t clock;
        int32_t lower;
        int32_t upper;
    };
    using TripleList = std::vector<Triple>;

    static LULocalNormalisationFilter* create() { return new LULocalNormalisationFilter(); }

    void initialise() override;
    // "old-quellant:SYSTEM", "old-quellant:EXPRESSION_INFO" (copied),
    // "old-quellant:EXTRAPOLATE_LU" (a bool, copied).
    void setProperty(const char* key, const void* value) override;
    bool put(SuccessorPair* item) override;

    // The triples of a location, by global index.
    const TripleList& triples(uint32_t location) const { return lists[location]; }

  private:
    // Raises the clock's triple to at least (lower, upper), appending it when
    // absent; true when something changed.
    static bool raise(TripleList& list, uint32_t clock, int32_t lower, int32_t upper);
    void addInfo(TripleList& list, const NormalisationInfo& added) const;

    base::Ref<System> system;
    std::vector<TripleList> lists;
    // The same triples one location after another, by global index, for put:
    // location g's are flat[flatStart[g]] up to flat[flatStart[g + 1]].
    std::vector<Triple> flat;
    std::vector<uint32_t> flatStart;
    NormalisationInfo info;
    uint32_t clockCount = 1;
    uint32_t processCount = 0;
    bool lowerUpper = true;
    std::vector<int32_t> lowerScratch;
    std::vector<int32_t> upperScratch;
};

#endif
