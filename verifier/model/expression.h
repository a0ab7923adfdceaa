#ifndef TESSEL_VERIFIER_MODEL_EXPRESSION_H
#define TESSEL_VERIFIER_MODEL_EXPRESSION_H

// A compiled integer expression of the model (guards, updates, data
// conditions, clock-constraint operands, progress measures), evaluated on a
// state. Shared through counted references.
//
// evaluate lets exactly one error out: CannotEvaluateExpression, with the
// position of the code that failed. Allocation failures (std::bad_alloc)
// pass through as they are.

#include <cstdint>

#include "base/object.h"

class ExpressionVisitor;
class PublicState;
class SymbolicState;
struct RefusedAssignment;

class Expression : public base::Object {
  public:
    // Hands the expression, operands first, to the visitor.
    virtual void accept(ExpressionVisitor& visitor) = 0;
    // The value on a state. Values that depend on no state may be asked for
    // with a null state.
    virtual int32_t evaluate(PublicState* state) = 0;
    // evaluate on a symbolic state, for callers that know they hold one (the
    // successor pipeline): an expression that reads a symbolic state's
    // storage directly need not ask the state what it is.
    virtual int32_t evaluateSymbolic(SymbolicState& state);
    // evaluateSymbolic of an update. Where the expression's form lets it, an
    // assignment of a value out of its variable's range is told in
    // `refused` (false) instead of raised, with the message and position
    // the error would have, and the assignments after it are not made; the
    // state is then only fit to be dropped. Every other error is raised.
    virtual bool update(SymbolicState& state, RefusedAssignment& refused);
    // Whether update may tell a refused assignment; where not, it is
    // evaluateSymbolic, and the successor path calls that instead.
    bool tellsRefusedAssignments() const { return tellsRefused; }
    // evaluate gives the same value on every state and on none.
    virtual bool isStateIndependent() const { return false; }

  protected:
    bool tellsRefused = false;
};

using ExpressionRef = base::Ref<Expression>;

#endif
