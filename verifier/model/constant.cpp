/*
 * A constant has no operands, so only the node is visited.
 */
#include "verifier/model/constant.h"

#include "verifier/model/expression_visitor.h"

void Constant::accept(ExpressionVisitor& visitor) {
    visitor.visitConstant(this);
}
