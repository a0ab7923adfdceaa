/*
 * A sequencing node that owns references to two operands and evaluates both on the same state, so
 * the second sees what the first changed.
 */
#ifndef TESSEL_VERIFIER_MODEL_COMMA_EXPRESSION_H
#define TESSEL_VERIFIER_MODEL_COMMA_EXPRESSION_H

// Evaluates the first operand for its effect, then yields the second's value.

#include <utility>

#include "verifier/model/expression.h"

class CommaExpression : public Expression {
  public:
    CommaExpression(ExpressionRef first, ExpressionRef second)
        : first(std::move(first)), second(std::move(second)) {}
    ~CommaExpression() override { second = nullptr; }

    void accept(ExpressionVisitor& visitor) override;
    int32_t evaluate(PublicState* state) override {
        // The value is dropped; if this throws, the second operand is not evaluated.
        first->evaluate(state);
        return second->evaluate(state);
    }

    Expression* getFirst() const { return first.get(); }
    Expression* getSecond() const { return second.get(); }

  private:
    ExpressionRef first;
    ExpressionRef second;
};

#endif
