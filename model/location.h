#pragma once

#include <cstdint>

#include "model/expression.h"
#include "model/symbol.h"

namespace QAMO {

/// A location of a template; its symbol's user data is the address of this record.
struct location_t {
    symbol_t symbol;
    expression_t invariant;  // empty when none
    expression_t costRate;   // empty until the type checker splits a rate off the invariant
    int32_t number = 0;      // index in its template's location list
};

}  // namespace QAMO
