/*
 * Joins a guard and a measure into one expression that yields a fixed low value when the guard
 * evaluates to 0.
 */
#include "verifier/storage/progress_expression.h"

#include <utility>

ProgressExpression::ProgressExpression(ExpressionRef guard, ExpressionRef measure)
    : guard(std::move(guard)), measure(std::move(measure)) {}

void ProgressExpression::accept(ExpressionVisitor& visitor) {
    guard->accept(visitor);
    measure->accept(visitor);
}

int32_t ProgressExpression::evaluate(PublicState* state) {
    if (guard->evaluate(state) == 0) return kMinusInfinity;
    return measure->evaluate(state);
}

// Without a guard the measure's own expression is returned, which spares a wrapper on each
// evaluation.
ExpressionRef makeProgressExpression(const ProgressMeasure& measure) {
    if (!measure.guard) return measure.measure;
    return ExpressionRef(new ProgressExpression(measure.guard, measure.measure));
}
