#ifndef TESSEL_VERIFIER_FILTERS_CDD_DEADLOCK_EXPR_H
#define TESSEL_VERIFIER_FILTERS_CDD_DEADLOCK_EXPR_H

// The state formula `deadlock`: the valuations from which no transition can
// be taken, now or after a delay. Its satisfying part is in general not a
// zone: evaluate only tells whether it is empty (the zone is left alone),
// and filter replaces each state by one state per zone of its deadlocked
// part. Its negation, NotDeadlockExpr, shares the same DeadlockHelper.

#include "verifier/filters/deadlock_helper.h"
#include "verifier/model/tctl_expression.h"

class CDDDeadlockExpr : public AbstractTCTLExpression {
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
    // True when the deadlocked part is not empty.
    bool evaluate(PublicState& state) override;
    // Replaces each state by its deadlocked parts, in extraction order.
    void filter(StateList& list) override;
    bool isDataOnly() const override { return false; }
    bool isConvex() const override { return false; }

    DeadlockHelper* getHelper() const { return helper.get(); }

  private:
    DeadlockHelperRef helper;
};

#endif
