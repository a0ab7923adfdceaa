/*
 * Supplies the base behaviour of table cells: reading and writing raise a Bug until a subclass
 * overrides them, while increment is built from those two virtual calls.
 */
#include "verifier/compiler/variable.h"

#include <ostream>

#include "verifier/model/bug.h"
#include "verifier/model/cannot_evaluate_expression.h"

int32_t Variable::evaluate(PublicState*) {
    throw Bug("Variable::evaluate() should never be called.");
}

bool Variable::setValue(PublicState*, int32_t) {
    throw Bug("Variable::setValue() should never be called.");
}

bool Variable::increment(PublicState* state, int32_t delta) {
    // Unsigned addition wraps where signed overflow would be undefined: the largest int32_t plus 1
    // becomes the smallest, which setValue may still refuse.
    const uint32_t sum = static_cast<uint32_t>(evaluate(state)) + static_cast<uint32_t>(delta);
    return setValue(state, static_cast<int32_t>(sum));
}

std::string Variable::getName() const {
    return std::string();
}

void Variable::print(std::ostream& out) const {
    out << index << ":unknown";
}

void Variable::stateMissing() {
    throw CannotEvaluateExpression("Cannot evaluate a state variable at compile time",
                                   QAMO::position_t());
}
