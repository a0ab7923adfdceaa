#ifndef TESSEL_VERIFIER_MODEL_OR_EXPR_H
#define TESSEL_VERIFIER_MODEL_OR_EXPR_H

// first or second.

#include "verifier/model/tctl_expression.h"

class OrExpr : public AbstractTCTLExpression {
  public:
    OrExpr(TCTLExpressionRef first, TCTLExpressionRef second);
    ~OrExpr() override;

    void accept(TCTLVisitor& visitor) override;
    bool kindFlag() const override { return false; }
    // "(" first " or " second ")", a missing operand as "(NULL)"
    std::ostream& print(std::ostream& out) const override;
    // (not first) and (not second), through makeAnd
    TCTLExpressionRef negate() override;
    // Only for convex disjunctions (a data-only first operand), where the
    // first operand leaves the zone alone when it fails; anything else
    // raises Bug.
    bool evaluate(PublicState& state) override;
    // Splits each state into the part satisfying the first operand and the
    // part satisfying the second, dropping a part that a part of the same
    // origin on the other side includes.
    void filter(StateList& list) override;
    // The first operand's disjuncts, then the second's.
    void collectDisjuncts(Disjuncts& disjuncts) override;
    bool isDataOnly() const override;
    // A data-only first operand and a convex second one.
    bool isConvex() const override;

    TCTLExpression* getFirst() const { return first.get(); }
    TCTLExpression* getSecond() const { return second.get(); }

  private:
    TCTLExpressionRef first;
    TCTLExpressionRef second;
};

#endif
