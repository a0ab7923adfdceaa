/*
 * Lets the visitor see the operand before the negation itself.
 */
#include "verifier/model/not_expression.h"

#include "verifier/model/expression_visitor.h"

void NotExpression::accept(ExpressionVisitor& visitor) {
    operand->accept(visitor);
    visitor.visitNotExpression(this);
}
