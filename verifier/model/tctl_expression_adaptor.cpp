/*
 * Lets a data expression serve as a formula, with its value read as a truth value. Negation builds
 * a new adaptor around the same expression and leaves this one unchanged.
 */
#include "verifier/model/tctl_expression_adaptor.h"

#include <ostream>
#include <utility>

#include "verifier/model/not_expression.h"
#include "verifier/model/tctl_visitor.h"

TCTLExpressionAdaptor::TCTLExpressionAdaptor(ExpressionRef expression)
    : expression(std::move(expression)) {}

void TCTLExpressionAdaptor::accept(TCTLVisitor& visitor) {
    visitor.visitTCTLExpressionAdaptor(this);
}

std::ostream& TCTLExpressionAdaptor::print(std::ostream& out) const {
    return out << "expr";
}

TCTLExpressionRef TCTLExpressionAdaptor::negate() {
    return TCTLExpressionRef(
        new TCTLExpressionAdaptor(ExpressionRef(new NotExpression(expression))));
}

bool TCTLExpressionAdaptor::evaluate(PublicState& state) {
    // Not only 1 satisfies: -1 does too.
    return expression->evaluate(&state) != 0;
}
