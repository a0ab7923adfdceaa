#ifndef TESSEL_VERIFIER_FILTERS_NOT_DEADLOCK_EXPR_H
#define TESSEL_VERIFIER_FILTERS_NOT_DEADLOCK_EXPR_H

// The negation of `deadlock`, printed "not deadlock": the valuations from
// which some transition can be taken now or after a delay.

#include "verifier/filters/deadlock_helper.h"
#include "verifier/model/tctl_expression.h"

class NotDeadlockExpr : public AbstractTCTLExpression {
  public:
    explicit NotDeadlockExpr(DeadlockHelperRef helper);

    void accept(TCTLVisitor& visitor) override;
    bool kindFlag() const override { return false; }
    // "not deadlock"
    std::ostream& print(std::ostream& out) const override;
    // A CDDDeadlockExpr sharing the helper.
    TCTLExpressionRef negate() override;
    // True when some valuation of the state is not deadlocked; the zone is
    // left alone.
    bool evaluate(PublicState& state) override;
    // Replaces each state by the zones of its non-deadlocked part.
    void filter(StateList& list) override;
    bool isDataOnly() const override { return false; }
    bool isConvex() const override { return false; }

    DeadlockHelper* getHelper() const { return helper.get(); }

  private:
    DeadlockHelperRef helper;
};

#endif
