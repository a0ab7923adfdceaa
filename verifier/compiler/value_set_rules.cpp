/*
 * Applies interval rules to the pieces of value sets and gathers the non-empty results into a new
 * set. The binary case first picks the finest split whose pair count stays within the limit, then
 * runs one loop over whatever pieces were chosen.
 */
#include "verifier/compiler/value_set_rules.h"

#include <vector>

#include "verifier/compiler/range_rules.h"

namespace value_set_rules {

namespace {

using QAMO::range_t;
using Runs = std::vector<ValueSet::Run>;

range_t rangeOf(const ValueSet::Run& run) {
    return range_t(run.first, run.last);
}

void addRange(Runs& runs, const range_t& r) {
    if (!r.isEmpty()) runs.push_back({r.lower, r.upper});
}

// The runs of a set one value each.
Runs singleValues(const ValueSet& set) {
    Runs values;
    for (const ValueSet::Run& run : set.runs()) {
        // The 64-bit counter lets a run ending at the largest int32_t terminate; a 32-bit one
        // would overflow.
        for (int64_t v = run.first; v <= run.last; ++v) {
            values.push_back({static_cast<int32_t>(v), static_cast<int32_t>(v)});
        }
    }
    return values;
}

bool fewPairs(uint64_t a, uint64_t b) {
    // Checking each factor first keeps the product from wrapping: 2^32 times 2^32 would become 0
    // and pass. 64 by 64 is just accepted.
    return a <= kPairwiseLimit && b <= kPairwiseLimit && a * b <= kPairwiseLimit;
}

}  // namespace

ValueSet unary(QAMO::kind_t kind, const ValueSet& operand) {
    Runs runs;
    for (const ValueSet::Run& run : operand.runs()) {
        addRange(runs, kind == QAMO::NOT ? range_rules::logicalNot(rangeOf(run))
                                         : range_rules::negate(rangeOf(run)));
    }
    return ValueSet::of(std::move(runs));
}

std::optional<ValueSet> binary(QAMO::kind_t kind, const ValueSet& left, const ValueSet& right) {
    // Probes for a rule before the empty check, so an unsupported kind yields nothing even for
    // empty operands. The loop below dereferences on the strength of this answer.
    if (!range_rules::binary(kind, range_t(0), range_t(0))) return std::nullopt;
    if (left.empty() || right.empty()) return ValueSet();
    Runs a;
    Runs b;
    if (fewPairs(left.count(), right.count())) {
        // {0, 10} plus {1} gives {1, 11} here, where the hulls would give 1 to 11.
        a = singleValues(left);
        b = singleValues(right);
    } else if (fewPairs(left.runs().size(), right.runs().size())) {
        a = left.runs();
        b = right.runs();
    } else {
        a = {{left.lowest(), left.highest()}};
        b = {{right.lowest(), right.highest()}};
    }
    Runs runs;
    for (const ValueSet::Run& x : a) {
        for (const ValueSet::Run& y : b)
            addRange(runs, *range_rules::binary(kind, rangeOf(x), rangeOf(y)));
    }
    return ValueSet::of(std::move(runs));
}

}  // namespace value_set_rules
