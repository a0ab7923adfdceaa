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
    // The parts of each state that satisfy both operands. A convex second
    // operand decides valuation by valuation, so it filters what the first
    // one left; any other (a disjunction, or the deadlock predicate, whose
    // part depends on the whole zone) filters a copy of the whole state, and
    // the two sides' parts are intersected pairwise, first operand outer.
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
