#ifndef TESSEL_VERIFIER_COMPILER_SUBSTITUTE_CONSTANT_H
#define TESSEL_VERIFIER_COMPILER_SUBSTITUTE_CONSTANT_H

// Unfolding of quantifiers, iterations and edge selections: e with every
// identifier of `symbol` replaced by the integer constant `value` at the
// identifier's position. Inner nodes are copied; e itself is not changed.

#include <cstdint>

#include "model/expression.h"
#include "model/symbol.h"

QAMO::expression_t substituteConstant(const QAMO::expression_t& e, const QAMO::symbol_t& symbol,
                                      int32_t value);

#endif
