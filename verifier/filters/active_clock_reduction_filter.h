#ifndef TESSEL_VERIFIER_FILTERS_ACTIVE_CLOCK_REDUCTION_FILTER_H
#define TESSEL_VERIFIER_FILTERS_ACTIVE_CLOCK_REDUCTION_FILTER_H

// Frees (removes every constraint but x >= 0 on) each clock that is active
// in none of a state's current locations, so that states differing only in
// clocks that can no longer matter become equal. A clock is active in a
// location when the query mentions it, the location's invariant or an
// outgoing guard tests it, or it is active in a location reached by an edge
// that does not assign it. The hidden clock "#tau" is never freed. The
// first member of NormalisationFilter's chain; no registry name.

#include <cstdint>
#include <iosfwd>
#include <set>
#include <vector>

#include "pipeline/abstract_filter.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class ActiveClockReductionFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    // Runs the analysis for the System set.
    void initialise() override;
    // "old-quellant:SYSTEM" (counted) and "old-quellant:EXPRESSION_INFO"
    // (copied: the query's constants).
    void setProperty(const char* key, const void* value) override;
    // The successor's answer.
    bool put(SuccessorPair* item) override;

    // marks[c] = 1 for every clock c < n that is active in one of the
    // state's locations, and for "#tau"; 0 for every other clock but the
    // reference clock, which is always 1.
    void markActive(const SymbolicState& state, uint8_t* marks, uint32_t n) const;

    // Active clocks of a location, by global index.
    const std::set<uint32_t>& activeClocks(uint32_t location) const { return active[location]; }
    // For every location: its name, ":", a tab and a clock name per active
    // clock, a line end.
    std::ostream& printTable(std::ostream& out) const;

  private:
    base::Ref<System> system;
    uint32_t clockCount = 1;
    std::vector<std::set<uint32_t>> active;
    NormalisationInfo info;
    std::vector<uint8_t> marks;
};

#endif
