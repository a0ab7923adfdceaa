/*
 * Visits both operands in evaluation order, then the comma node itself.
 */
#include "verifier/model/comma_expression.h"

#include "verifier/model/expression_visitor.h"

void CommaExpression::accept(ExpressionVisitor& visitor) {
    first->accept(visitor);
    second->accept(visitor);
    visitor.visitCommaExpression(this);
}
