#ifndef TESSEL_VERIFIER_COMPILER_VALUE_SET_RULES_H
#define TESSEL_VERIFIER_COMPILER_VALUE_SET_RULES_H

// The interval rules of the value analysis lifted to sets of values: given
// sets that contain every value of the operands, a set that contains every
// value the byte code can compute from them. Few values are combined value
// by value, few runs run by run, and anything larger by the sets' hulls, so
// the result is as tight as the interval rules allow on small sets and the
// work stays bounded on large ones.

#include <optional>

#include "model/kind.h"
#include "verifier/model/value_set.h"

namespace value_set_rules {

// Combinations of values (or of runs) worked out one by one at most.
constexpr uint64_t kPairwiseLimit = 4096;

// NOT or UNARY_MINUS.
ValueSet unary(QAMO::kind_t kind, const ValueSet& operand);
// A binary operator (PLUS .. MAX, LT .. GT); nothing for any other kind.
std::optional<ValueSet> binary(QAMO::kind_t kind, const ValueSet& left, const ValueSet& right);

}  // namespace value_set_rules

#endif
