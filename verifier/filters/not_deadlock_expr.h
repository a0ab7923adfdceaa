#ifndef TESSEL_VERIFIER_FILTERS_NOT_DEADLOCK_EXPR_H
#define TESSEL_VERIFIER_FILTERS_NOT_DEADLOCK_EXPR_H

// The negation of `deadlock`, printed "not deadlock": the valuations from
// which some transition can be taken now or after a delay.

#include "verifier/filters/deadlock_helper.h"
#include "verifier/filters/diagram_formula.h"

class NotDeadlockExpr : public DiagramFormula {
  public:
    explicit NotDeadlockExpr(DeadlockHelperRef helper);

    void accept(TCTLVisitor& visitor) override;
    bool kindFlag() const override { return false; }
    // "not deadlock"
    std::ostream& print(std::ostream& out) const override;
    // A CDDDeadlockExpr sharing the helper.
    TCTLExpressionRef negate() override;
    // The state's zone without its deadlocked part.
    CDDHandle satisfyingPart(SymbolicState* state) override;

    DeadlockHelper* getHelper() const { return helper.get(); }

  private:
    DeadlockHelperRef helper;
};

#endif
