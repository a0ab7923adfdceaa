#ifndef TESSEL_VERIFIER_FILTERS_SPLIT_FILTER_H
#define TESSEL_VERIFIER_FILTERS_SPLIT_FILTER_H

// Splits zones along the difference constraints, so that no part passed on
// meets both a constraint (i, j, b) and its complement (j, i, 1 - b). Only
// NormalisationFilter creates it, in front of the extrapolation.
//
// The parts come out as from a chain of one splitter per constraint, the
// last constraint of the set order first: a splitter whose constraint the
// part meets on both sides passes on the constraint's side, through the rest
// of the chain, before a copy restricted to the complement. The chain is
// walked with a stack of pending parts, and within the constraints of one
// pair of clocks only the bounds the part meets on both sides are visited,
// so a part costs the splits it undergoes, not the width of the bounds'
// ranges.
//
// Two departures, both for clocks that are reset before they are read
// again. Given the active clock reduction that stands in front of it, a
// part is not split along a pair one of whose clocks is inactive in the
// part's locations: the reduction has freed that clock, so the part meets
// both sides of every bound of the pair, and its parts would differ only in
// a clock no constraint reads before its reset, while their number grows
// with the product of the pairs' bounds (2^pairs for one bound per pair).
// And along a pair with more than kWideBounds bounds (a bound over a wide
// range of values), a part that leaves one of the pair's clocks free is not
// split either. Other pairs split as always.

#include <cstdint>
#include <vector>

#include "pipeline/abstract_filter.h"
#include "verifier/filters/active_clock_reduction_filter.h"
#include "verifier/filters/difference_constraints.h"
#include "verifier/model/difference_bound_log.h"
#include "verifier/storage/successor_pair.h"

class SplitFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    // Splits along a copy of `constraints`. Without `activity` every clock
    // counts as active.
    SplitFilter(const DifferenceConstraints& constraints, pipeline::Sink<SuccessorPair>* successor,
                const ActiveClockReductionFilter* activity = nullptr);
    // Splits along `*shared`, which its owner keeps alive as long as this
    // filter and grows only as absorb says: the extrapolation behind the
    // split reads the same constraints, and one store takes each new one
    // in once.
    SplitFilter(const DifferenceConstraints* shared, pipeline::Sink<SuccessorPair>* successor,
                const ActiveClockReductionFilter* activity = nullptr);
    // `pairs` points into the constraints: a copy would point into the
    // original's.
    SplitFilter(const SplitFilter&) = delete;
    SplitFilter& operator=(const SplitFilter&) = delete;

    // True when any part was taken.
    bool put(SuccessorPair* item) override;

    // Splits along the entry's difference constraint from now on, as along
    // one given at the start (NormalisationInfo::addEvaluated); not while a
    // put is under way. A filter with its own copy adds the constraint to
    // it; one that shares a store is called once the owner has added it
    // there.
    void absorb(const DifferenceBoundLog::Entry& entry);

    static constexpr uint64_t kWideBounds = 4096;

  private:
    struct Pair {
        uint32_t i;
        uint32_t j;
        // Wide when it holds more than kWideBounds bounds: read as the part
        // meets the pair, since the bounds may grow between parts.
        const DifferenceConstraints::Bounds* bounds;
    };
    // A part that has passed the constraints before `pair` and, of `pair`'s,
    // the bounds from `limit` up.
    struct Pending {
        SymbolicState* state;
        uint32_t pair;
        int64_t limit;
    };

    // The pair and bound of the first splitter that splits the part, if any;
    // `active` marks the clocks active in the part's locations, or is null.
    bool findSplit(const Pending& part, const uint8_t* active, uint32_t& pair,
                   dbm_bound_t& bound) const;
    // The pairs from the constraints.
    void listPairs();

    // The copy, when the constraints are not shared.
    DifferenceConstraints own;
    const DifferenceConstraints* constraints;
    const ActiveClockReductionFilter* activity;
    // The pairs of clocks in the order the parts meet them: the last of the
    // set order first.
    std::vector<Pair> pairs;
    // The complements waiting to be passed on; shared by nested calls, each
    // above the part of the stack it found.
    std::vector<Pending> pending;
    // The active clocks of each nested call's state, one clock dimension
    // each, the innermost last.
    std::vector<uint8_t> activeMarks;
};

#endif
