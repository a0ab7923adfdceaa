#ifndef TESSEL_VERIFIER_MODEL_AND_EXPR_H
#define TESSEL_VERIFIER_MODEL_AND_EXPR_H

// first and second.

#include "verifier/model/tctl_expression.h"

class AndExpr : public AbstractTCTLExpression {
  public:
    AndExpr(TCTLExpressionRef first, TCTLExpressionRef second);
    ~AndExpr() override;

    void accept(TCTLVisitor& visitor) override;
    bool kindFlag() const override { return false; }
    // "(" first " and " second ")"
    std::ostream& print(std::ostream& out) const override;
    // (not first) or (not second)
    TCTLExpressionRef negate() override;
    bool evaluate(PublicState& state) override;
    // The first operand's filter, then the second's.
    void filter(StateList& list) override;
    // The cross product of the operands' disjuncts, first operand outer.
    void collectDisjuncts(Disjuncts& disjuncts) override;
    bool isDataOnly() const override;
    bool isConvex() const override;

    TCTLExpression* getFirst() const { return first.get(); }
    TCTLExpression* getSecond() const { return second.get(); }

  private:
    TCTLExpressionRef first;
    TCTLExpressionRef second;
};

#endif
