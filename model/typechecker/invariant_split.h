#pragma once

#include <utility>
#include <vector>

#include "model/expression.h"

namespace QAMO {

/// What splitting an invariant collects: the rate equations as (rated variable,
/// rate) pairs in order of appearance, and the conjunction of everything else.
struct invariant_split_t {
    std::vector<std::pair<expression_t, expression_t>> rates;
    expression_t invariant;  // empty while nothing but rates was met
};

/// Splits a checked invariant into its rate equations (x' == e or e == x') and
/// the rest.  Conjuncts keep their order, a conjunction without rates stays one
/// conjunct, and the rebuilt conjunction nests to the left; an invariant without
/// rate equations comes back as the same node.
void splitInvariant(invariant_split_t& accumulator, const expression_t& expression);

}  // namespace QAMO
