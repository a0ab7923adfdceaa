#ifndef TESSEL_VERIFIER_STORAGE_PROGRESS_EXPRESSION_H
#define TESSEL_VERIFIER_STORAGE_PROGRESS_EXPRESSION_H

// A guarded progress measure: the measure's value where the guard holds,
// minus infinity (0xC0000001) where it does not.

#include <cstdint>

#include "verifier/model/expression.h"
#include "verifier/model/progress_measure.h"

class ProgressExpression : public Expression {
  public:
    static constexpr int32_t kMinusInfinity = static_cast<int32_t>(0xC0000001);

    ProgressExpression(ExpressionRef guard, ExpressionRef measure);

    // The guard, then the measure; no visit of its own.
    void accept(ExpressionVisitor& visitor) override;
    // The measure is evaluated only when the guard holds.
    int32_t evaluate(PublicState* state) override;

  private:
    ExpressionRef guard;
    // Released before the guard.
    ExpressionRef measure;
};

// The form of one progress measure that the sweep-line list evaluates: the
// measure itself when it has no guard.
ExpressionRef makeProgressExpression(const ProgressMeasure& measure);

#endif
