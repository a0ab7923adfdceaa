#ifndef TESSEL_VERIFIER_MODEL_CLOCK_EXPR_H
#define TESSEL_VERIFIER_MODEL_CLOCK_EXPR_H

// A conjunction of clock constraints (never empty).

#include <vector>

#include "verifier/model/clock_constraint.h"
#include "verifier/model/tctl_expression.h"

class ClockExpr : public AbstractTCTLExpression {
  public:
    explicit ClockExpr(ClockConstraint constraint);

    void accept(TCTLVisitor& visitor) override;
    bool kindFlag() const override { return false; }
    // "clock"
    std::ostream& print(std::ostream& out) const override;
    // The disjunction of the negated constraints, left-nested in their order.
    TCTLExpressionRef negate() override;
    // Hands all constraints at once to the state's constrain. Constraints
    // whose operands depend on no state are encoded once per clock count.
    bool evaluate(PublicState& state) override;
    bool isDataOnly() const override { return false; }
    bool isConvex() const override { return true; }

    // Applies the constraints to a separate region (dimension word, then the
    // matrix) instead of the state's zone, strict lower bounds of single
    // clocks made non-strict; true while the region is not empty. The state
    // only serves the evaluation of the constraints' expressions.
    bool constrainRegion(PublicState& state, int32_t* region);

    // Appends the other's constraints after these.
    void addConstraints(const ClockExpr& other);

    const std::vector<ClockConstraint>& getConstraints() const { return constraints; }

  private:
    // evaluate without a kept encoding for this clock count; out of line, so
    // that the kept one is used on a short path.
    [[gnu::noinline]] bool encodeAndConstrain(PublicState& state, uint32_t clocks);

    std::vector<ClockConstraint> constraints;
    // The encoded triples when every operand depends on no state, for
    // `encodedClocks` clocks (0: not encoded yet, or operands that vary).
    std::vector<int32_t> encoded;
    uint32_t encodedClocks = 0;
    // Some operand depends on the state.
    bool varying = false;
};

#endif
