#ifndef TESSEL_VERIFIER_FILTERS_CDD_DEADLOCK_EXPR_H
#define TESSEL_VERIFIER_FILTERS_CDD_DEADLOCK_EXPR_H

// The state formula `deadlock`: the valuations from which no transition can
// be taken, now or after a delay. Its negation, NotDeadlockExpr, shares the
// same DeadlockHelper.

#include "verifier/filters/deadlock_helper.h"
#include "verifier/filters/diagram_formula.h"

class CDDDeadlockExpr : public DiagramFormula {
  public:
    // A new helper for the System, configured and initialised.
    explicit CDDDeadlockExpr(System* system);
    explicit CDDDeadlockExpr(DeadlockHelperRef helper);

    void accept(TCTLVisitor& visitor) override;
    bool kindFlag() const override { return true; }
    // Writes nothing.
    std::ostream& print(std::ostream& out) const override { return out; }
    // A NotDeadlockExpr sharing the helper.
    TCTLExpressionRef negate() override;
    // The deadlocked part of the state's zone.
    CDDHandle satisfyingPart(SymbolicState* state) override;

    DeadlockHelper* getHelper() const { return helper.get(); }

  private:
    DeadlockHelperRef helper;
};

#endif
