#ifndef TESSEL_VERIFIER_MODEL_REFUSED_ASSIGNMENT_H
#define TESSEL_VERIFIER_MODEL_REFUSED_ASSIGNMENT_H

// An assignment of a value out of its variable's range, told to the caller
// instead of raised (Expression::update): the message and the span of model
// text that CannotEvaluateExpression would carry. Raising costs the unwinding
// of every frame it leaves, far more than a search that passes over the error
// spends on the successor it drops; this costs nothing and allocates nothing.

#include "model/position.h"

struct RefusedAssignment {
    const char* message = nullptr;
    QAMO::position_t position;
};

#endif
