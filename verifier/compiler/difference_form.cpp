#include "verifier/compiler/difference_form.h"

void addDifferenceTerm(DifferenceForm& parts, const QAMO::expression_t& e, bool leftSide) {
    if (e.getType().is(QAMO::TYPE_INT)) {
        const QAMO::position_t none;
        const QAMO::type_t integer = QAMO::type_t::createPrimitive(QAMO::TYPE_INT);
        if (parts.c.empty()) {
            parts.c =
                leftSide ? QAMO::expression_t::createUnary(QAMO::UNARY_MINUS, e, none, integer) : e;
        } else {
            parts.c = QAMO::expression_t::createBinary(leftSide ? QAMO::MINUS : QAMO::PLUS, parts.c,
                                                       e, none, integer);
        }
    } else if (e.getKind() == QAMO::PLUS) {
        addDifferenceTerm(parts, e[0], leftSide);
        addDifferenceTerm(parts, e[1], leftSide);
    } else if (e.getKind() == QAMO::MINUS) {
        addDifferenceTerm(parts, e[0], leftSide);
        addDifferenceTerm(parts, e[1], !leftSide);
    } else if (leftSide) {
        parts.i = e;
    } else {
        parts.j = e;
    }
}
