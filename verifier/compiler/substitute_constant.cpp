#include "verifier/compiler/substitute_constant.h"

QAMO::expression_t substituteConstant(const QAMO::expression_t& e, const QAMO::symbol_t& symbol,
                                      int32_t value) {
    if (e.empty()) return e;
    if (e.getKind() == QAMO::IDENTIFIER && e.getSymbol() == symbol) {
        return QAMO::expression_t::createConstant(value, e.getPosition());
    }
    if (e.getSize() == 0) return e;
    QAMO::expression_t copy = e.clone();
    for (uint32_t k = 0; k < copy.getSize(); ++k) {
        copy[k] = substituteConstant(copy[k], symbol, value);
    }
    return copy;
}
