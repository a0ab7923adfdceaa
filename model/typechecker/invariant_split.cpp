/*
 * Walks a conjunction from left to right, adding its parts to one accumulator shared by all the
 * recursive calls.
 */
#include "model/typechecker/invariant_split.h"

#include "model/typechecker/expression_predicates.h"

namespace QAMO {

void splitInvariant(invariant_split_t& accumulator, const expression_t& expression) {
    if (exprIsInvariant(expression)) {
        if (accumulator.invariant.empty()) {
            accumulator.invariant = expression;
        } else {
            accumulator.invariant =
                expression_t::createBinary(AND, accumulator.invariant, expression);
        }
    } else if (expression.getKind() == AND) {
        splitInvariant(accumulator, expression[0]);
        splitInvariant(accumulator, expression[1]);
    } else if (expression[0].getType().is(RATE)) {
        // Index 0 of the rate node is the rated variable: x' == 2 is stored as (x, 2).
        accumulator.rates.emplace_back(expression[0][0], expression[1]);
    } else {
        // Relies on the caller's check: whatever gets here is taken to be e == x'.
        accumulator.rates.emplace_back(expression[1][0], expression[0]);
    }
}

}  // namespace QAMO
