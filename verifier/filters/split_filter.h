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
// One departure: along a pair with more than kWideBounds bounds (a bound
// over a wide range of values), a part that leaves one of the pair's clocks
// free (as the active clock reduction leaves a clock that is reset before it
// is read again) is not split. It would meet every bound, and its parts,
// one per bound, would differ only in a clock that no constraint reads
// before its reset. Pairs with fewer bounds split as always.

#include <cstdint>
#include <vector>

#include "pipeline/abstract_filter.h"
#include "verifier/filters/difference_constraints.h"
#include "verifier/storage/successor_pair.h"

class SplitFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    SplitFilter(const DifferenceConstraints& constraints, pipeline::Sink<SuccessorPair>* successor);
    // `pairs` points into `constraints`: a copy would point into the
    // original's.
    SplitFilter(const SplitFilter&) = delete;
    SplitFilter& operator=(const SplitFilter&) = delete;

    // True when any part was taken.
    bool put(SuccessorPair* item) override;

    static constexpr uint64_t kWideBounds = 4096;

  private:
    struct Pair {
        uint32_t i;
        uint32_t j;
        const DifferenceConstraints::Bounds* bounds;
        bool wide;
    };
    // A part that has passed the constraints before `pair` and, of `pair`'s,
    // the bounds from `limit` up.
    struct Pending {
        SymbolicState* state;
        uint32_t pair;
        int64_t limit;
    };

    // The pair and bound of the first splitter that splits the part, if any.
    bool findSplit(const Pending& part, uint32_t& pair, dbm_bound_t& bound) const;

    DifferenceConstraints constraints;
    // The pairs of clocks in the order the parts meet them: the last of the
    // set order first.
    std::vector<Pair> pairs;
    // The complements waiting to be passed on; shared by nested calls, each
    // above the part of the stack it found.
    std::vector<Pending> pending;
};

#endif
