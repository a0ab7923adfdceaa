#ifndef TESSEL_VERIFIER_FILTERS_BASIC_NORM_FILTER_H
#define TESSEL_VERIFIER_FILTERS_BASIC_NORM_FILTER_H

// Global extrapolation by one maximal constant per clock that never crosses
// a difference constraint: the side of every difference constraint the zone
// lies on is recorded first and imposed again after the extrapolation.
// Only NormalisationFilter creates it, as the last member of its chain.
//
// In a growing search (DifferenceBoundLog::beginGrowingSearch) it takes in
// the constraints logged as the search goes, and tells the log when an
// extrapolation added a valuation to the zone it was given.

#include <cstdint>
#include <vector>

#include "dbm/constrain.h"
#include "pipeline/abstract_filter.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/storage/successor_pair.h"

class BasicNormFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    BasicNormFilter(const NormalisationInfo& info, pipeline::Sink<SuccessorPair>* successor);

    // The successor's answer.
    bool put(SuccessorPair* item) override;

    const std::vector<int32_t>& getMaxConstants() const { return maxConstants; }
    // The difference constraints whose sides the extrapolation keeps; they
    // grow by absorb only, and stay where they are for the filter's life.
    const DifferenceConstraints& differences() const { return info.getDifferences(); }

    // Splits along the entry's difference constraint from now on, and
    // raises its clocks' constants to it, as an entry read at the start.
    void absorb(const DifferenceBoundLog::Entry& entry);
    // From now on, until one is found, tells `log` of an extrapolation that
    // adds a valuation; null stops it.
    void watchLoss(DifferenceBoundLog* log) { losses = log; }

  private:
    // The constants' room and the sides of the zone: what may fail, before
    // the zone changes.
    void record(const dbm_bound_t* d, uint32_t n);

    NormalisationInfo info;
    // max(lower, upper) per clock of the clock table.
    std::vector<int32_t> maxConstants;
    // The sides recorded for the zone at hand.
    std::vector<dbm_constraint_t> sides;
    DifferenceBoundLog* losses = nullptr;
    // The zone as it came, while losses are watched.
    std::vector<dbm_bound_t> given;
};

#endif
