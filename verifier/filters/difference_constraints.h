#ifndef TESSEL_VERIFIER_FILTERS_DIFFERENCE_CONSTRAINTS_H
#define TESSEL_VERIFIER_FILTERS_DIFFERENCE_CONSTRAINTS_H

// The difference constraints x_i - x_j < c or <= c of a network and its
// queries: a set of triples (i, j, encoded bound), ordered by i, j (unsigned)
// and the bound (signed). A constraint whose bound is a variable stands for
// one triple per value of the bound's range, so the set is held as runs of
// constants per pair of clocks and strictness: its size follows the number
// of constraints written, not the width of their ranges, and the questions
// the extrapolation asks (the nearest bound below or above a value) are
// answered without walking the constants in between.

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "dbm/bound.h"

class DifferenceConstraints {
  public:
    struct Triple {
        uint32_t i;
        uint32_t j;
        // dbm_bound_t encoding.
        int32_t bound;

        bool operator<(const Triple& other) const {
            return std::tie(i, j, bound) < std::tie(other.i, other.j, other.bound);
        }
        bool operator==(const Triple& other) const {
            return i == other.i && j == other.j && bound == other.bound;
        }
    };

    // The encoded bounds of the constraints on one pair of clocks.
    class Bounds {
      public:
        // Adds the bounds "< k" (strict) or "<= k" for every k in [low, high];
        // constants beyond what a bound can encode are left out.
        void add(int64_t low, int64_t high, bool strict);
        void merge(const Bounds& other);
        bool operator==(const Bounds& other) const;

        // The largest encoded bound below `limit`.
        std::optional<dbm_bound_t> largestBelow(int64_t limit) const;
        // The smallest encoded bound above `limit`.
        std::optional<dbm_bound_t> smallestAbove(int64_t limit) const;
        // Number of bounds.
        uint64_t count() const { return total; }

        // Calls f(bound) for every bound in ascending order.
        template <typename F>
        void forEach(F f) const;

      private:
        // Disjoint runs of constants, first -> last, no two adjacent; [0]
        // holds the strict bounds, [1] the non-strict ones.
        std::map<int32_t, int32_t> runs[2];
        // The constants of both kinds of runs, kept as they are added.
        uint64_t total = 0;
    };

    using Pairs = std::map<std::pair<uint32_t, uint32_t>, Bounds>;

    // Adds (i, j, "< k" or "<= k") for every k in [low, high]; nothing when
    // low > high.
    void add(uint32_t i, uint32_t j, int64_t low, int64_t high, bool strict);
    void merge(const DifferenceConstraints& other);
    bool operator==(const DifferenceConstraints& other) const { return pairs_ == other.pairs_; }

    bool empty() const { return pairs_.empty(); }
    // Number of triples.
    uint64_t size() const;
    // The bounds of every pair of clocks that has any, ordered by (i, j).
    const Pairs& pairs() const { return pairs_; }

    // Calls f(triple) for every triple in set order.
    template <typename F>
    void forEach(F f) const;

  private:
    Pairs pairs_;
};

template <typename F>
void DifferenceConstraints::Bounds::forEach(F f) const {
    // The two strictnesses interleave: (< k) < (<= k) < (< k + 1).
    auto strict = runs[0].begin();
    auto weak = runs[1].begin();
    int64_t nextStrict = strict != runs[0].end() ? strict->first : 0;
    int64_t nextWeak = weak != runs[1].end() ? weak->first : 0;
    while (strict != runs[0].end() || weak != runs[1].end()) {
        const bool takeStrict =
            weak == runs[1].end() || (strict != runs[0].end() && nextStrict <= nextWeak);
        if (takeStrict) {
            f(dbm_bound(static_cast<int32_t>(nextStrict), true));
            if (nextStrict++ == strict->second && ++strict != runs[0].end()) {
                nextStrict = strict->first;
            }
        } else {
            f(dbm_bound(static_cast<int32_t>(nextWeak), false));
            if (nextWeak++ == weak->second && ++weak != runs[1].end()) nextWeak = weak->first;
        }
    }
}

template <typename F>
void DifferenceConstraints::forEach(F f) const {
    // Named members rather than a structured binding: lambdas may not
    // capture bindings with every compiler the fuzz build uses.
    for (const auto& pair : pairs_) {
        const auto& clocks = pair.first;
        pair.second.forEach(
            [&](dbm_bound_t bound) { f(Triple{clocks.first, clocks.second, bound}); });
    }
}

#endif
