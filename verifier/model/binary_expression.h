#ifndef TESSEL_VERIFIER_MODEL_BINARY_EXPRESSION_H
#define TESSEL_VERIFIER_MODEL_BINARY_EXPRESSION_H

// An operator over two operands. The second operand is evaluated first; a
// failure there leaves the first unevaluated.

#include <cstdint>
#include <utility>

#include "verifier/model/expression.h"

class BinaryExpression : public Expression {
  public:
    int32_t evaluate(PublicState* state) override {
        const int32_t right = second->evaluate(state);
        const int32_t left = first->evaluate(state);
        return apply(left, right);
    }

    // The operator on two values; it reads nothing else.
    virtual int32_t apply(int32_t a, int32_t b) = 0;
    bool isStateIndependent() const override {
        return first->isStateIndependent() && second->isStateIndependent();
    }
    // The operator on two closed intervals: the interval of its results.
    virtual std::pair<int32_t, int32_t> applyRange(int32_t lo1, int32_t hi1, int32_t lo2,
                                                   int32_t hi2) = 0;

    Expression* getFirst() const { return first.get(); }
    Expression* getSecond() const { return second.get(); }

  protected:
    BinaryExpression(ExpressionRef first, ExpressionRef second)
        : first(std::move(first)), second(std::move(second)) {}
    ~BinaryExpression() override { second = nullptr; }

    ExpressionRef first;
    ExpressionRef second;
};

#endif
