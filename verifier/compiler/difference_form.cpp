/*
 * Flattens one operand of a comparison into signed terms, folding integer terms into one
 * expression and putting each clock term in the slot its sign selects.
 */
#include "verifier/compiler/difference_form.h"

#include <utility>
#include <vector>

void addDifferenceTerm(DifferenceForm& parts, const QAMO::expression_t& e, bool leftSide) {
    // Terms in text order from a work list: a sum can be as long as the text.
    std::vector<std::pair<const QAMO::expression_t*, bool>> pending{{&e, leftSide}};
    while (!pending.empty()) {
        const auto [term, left] = pending.back();
        pending.pop_back();
        // Tested before the operators, so a sum of integers is taken whole.
        if (term->getType().is(QAMO::TYPE_INT)) {
            const QAMO::position_t none;
            const QAMO::type_t integer = QAMO::type_t::createPrimitive(QAMO::TYPE_INT);
            if (parts.c.empty()) {
                // Integers of the left side count negatively: x + 2 < y + 5 gives -2, then -2 + 5.
                parts.c = left ? QAMO::expression_t::createUnary(QAMO::UNARY_MINUS, *term, none,
                                                                 integer)
                               : *term;
            } else {
                parts.c = QAMO::expression_t::createBinary(left ? QAMO::MINUS : QAMO::PLUS,
                                                           parts.c, *term, none, integer);
            }
        } else if (term->getKind() == QAMO::PLUS) {
            // Pushed first, so popped last: the first operand's terms come out earlier.
            pending.emplace_back(&(*term)[1], left);
            pending.emplace_back(&(*term)[0], left);
        } else if (term->getKind() == QAMO::MINUS) {
            // A subtracted term changes side: y in a left x - y lands in j.
            pending.emplace_back(&(*term)[1], !left);
            pending.emplace_back(&(*term)[0], left);
        } else if (left) {
            parts.i = *term;
        } else {
            parts.j = *term;
        }
    }
}
