#ifndef TESSEL_VERIFIER_COMPILER_RANGE_RULES_H
#define TESSEL_VERIFIER_COMPILER_RANGE_RULES_H

// Interval rules of the value analysis: given intervals that contain every
// value of the operands, an interval that contains every value the byte
// code can compute from them (32-bit wrapping arithmetic, division
// truncating toward zero, shift counts modulo 32). Arithmetic is done in 64
// bits; a result that can leave the 32-bit range can wrap anywhere, so it
// becomes the whole range. Operations that fail at run time (a zero
// divisor, a negative shift count) contribute no values.

#include <optional>

#include "model/kind.h"
#include "model/range.h"

namespace range_rules {

// [INT32_MIN, INT32_MAX].
QAMO::range_t everything();
// Which truth values an operand in r can have: [0,1] either, [1,1] always
// true, [0,0] always false.
QAMO::range_t truth(const QAMO::range_t& r);
QAMO::range_t negate(const QAMO::range_t& r);
QAMO::range_t logicalNot(const QAMO::range_t& r);
// The rule of a binary operator (PLUS .. MAX, LT .. GT); nothing for any
// other kind.
std::optional<QAMO::range_t> binary(QAMO::kind_t kind, const QAMO::range_t& a,
                                    const QAMO::range_t& b);

}  // namespace range_rules

#endif
