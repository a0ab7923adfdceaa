/*
 * Logical negation over integers: a non-zero operand counts as true, so 5 gives 0 and 0 gives 1.
 * The node keeps its operand through a reference handle.
 */
#ifndef TESSEL_VERIFIER_MODEL_NOT_EXPRESSION_H
#define TESSEL_VERIFIER_MODEL_NOT_EXPRESSION_H

// 1 where the operand is 0, else 0.

#include <utility>

#include "verifier/model/expression.h"

class NotExpression : public Expression {
  public:
    explicit NotExpression(ExpressionRef operand) : operand(std::move(operand)) {}

    void accept(ExpressionVisitor& visitor) override;
    int32_t evaluate(PublicState* state) override { return operand->evaluate(state) == 0 ? 1 : 0; }

    Expression* getOperand() const { return operand.get(); }

  private:
    ExpressionRef operand;
};

#endif
