#ifndef TESSEL_VERIFIER_FILTERS_LOCAL_NORMALISATION_FILTER_H
#define TESSEL_VERIFIER_FILTERS_LOCAL_NORMALISATION_FILTER_H

// Diagonal extrapolation by maximal constants per location
// ("local-normalisation-filter"). initialise computes, for every location,
// the largest constant of each clock in the query, the location's invariant
// and outgoing guards, and in every location reachable by edges that do not
// assign the clock; put extrapolates by the maxima over the state's current
// locations.

#include <cstdint>
#include <vector>

#include "pipeline/abstract_filter.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class LocalNormalisationFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    static LocalNormalisationFilter* create() { return new LocalNormalisationFilter(); }

    void initialise() override;
    // "old-quellant:SYSTEM", "old-quellant:EXPRESSION_INFO" (copied).
    void setProperty(const char* key, const void* value) override;
    bool put(SuccessorPair* item) override;

    // The constants of location `number` of process `process`.
    const std::vector<int32_t>& bounds(uint32_t process, uint32_t number) const {
        return table[process][number];
    }

  private:
    base::Ref<System> system;
    std::vector<std::vector<std::vector<int32_t>>> table;
    NormalisationInfo info;
    uint32_t clockCount = 1;
    std::vector<int32_t> scratch;
};

#endif
