/*
 * Builds the replacement in a callback, because each constant takes its position from the one
 * identifier it replaces.
 */
#include "verifier/compiler/substitute_constant.h"

QAMO::expression_t substituteConstant(const QAMO::expression_t& e, const QAMO::symbol_t& symbol,
                                      int32_t value) {
    return e.subst(symbol, [value](const QAMO::expression_t& identifier) {
        return QAMO::expression_t::createConstant(value, identifier.getPosition());
    });
}
