#ifndef TESSEL_VERIFIER_FILTERS_LU_LOCAL_NORMALISATION_FILTER_H
#define TESSEL_VERIFIER_FILTERS_LU_LOCAL_NORMALISATION_FILTER_H

// Diagonal extrapolation by separate lower and upper constants per location
// ("lu-local-normalisation-filter"): the analysis of LocalNormalisationFilter
// kept as (clock, lower, upper) triples per location. With
// "old-quellant:EXTRAPOLATE_LU" false before initialise, or in a model with
// priorities (where a guard of one edge also bounds the edges it blocks, the
// other way round), both constants of every triple become the larger one.
//
// When the delay filter would stand right before it, the reachability search
// lets this filter do the delay too (setDelayFirst): time passes where it may
// and the invariants restrict the zone in the same pass over the matrix as
// the extrapolation, and a successor that the invariants leave empty is
// released and answered false, as the delay filter does.

#include <cstdint>
#include <vector>

#include "pipeline/abstract_filter.h"
#include "verifier/filters/local_lu_constants.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class LULocalNormalisationFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    using Triple = LocalLUConstants::Triple;
    using TripleList = LocalLUConstants::TripleList;

    static LULocalNormalisationFilter* create() { return new LULocalNormalisationFilter(); }

    void initialise() override;
    // "old-quellant:SYSTEM", "old-quellant:EXPRESSION_INFO" (copied),
    // "old-quellant:EXTRAPOLATE_LU" (a bool, copied).
    void setProperty(const char* key, const void* value) override;
    bool put(SuccessorPair* item) override;

    // Whether put first does what the delay filter does; off until set.
    void setDelayFirst(bool on) { delayFirst = on; }

    // The bounds under which the search may cover by simulation: those of
    // the extrapolation when "old-quellant:EXTRAPOLATE_LU" is on (equal
    // under priorities) and no fastest trace reads the hidden clock; else
    // null. Valid once initialised, until initialised again.
    LocationLUBounds* simulationBounds();

    // The triples of a location, by global index.
    const TripleList& triples(uint32_t location) const { return lists[location]; }

  private:
    // Raises the clock's triple to at least (lower, upper), appending it when
    // absent; true when something changed.
    static bool raise(TripleList& list, uint32_t clock, int32_t lower, int32_t upper);
    void addInfo(TripleList& list, const NormalisationInfo& added) const;
    // Both constants of every triple become the larger one (see above).
    void equalise(TripleList& list) const;

    base::Ref<System> system;
    std::vector<TripleList> lists;
    NormalisationInfo info;
    uint32_t clockCount = 1;
    bool lowerUpper = true;
    bool delayFirst = false;
    LocalLUConstants constants;
};

#endif
