#ifndef TESSEL_VERIFIER_MODEL_PROGRESS_MEASURE_H
#define TESSEL_VERIFIER_MODEL_PROGRESS_MEASURE_H

// One progress measure of the sweep-line method: a measure that never
// decreases along a transition while its guard holds.

#include "verifier/model/expression.h"

struct ProgressMeasure {
    // Null when the declaration has no guard.
    ExpressionRef guard;
    ExpressionRef measure;
};

#endif
