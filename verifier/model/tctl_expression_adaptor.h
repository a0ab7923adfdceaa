#ifndef TESSEL_VERIFIER_MODEL_TCTL_EXPRESSION_ADAPTOR_H
#define TESSEL_VERIFIER_MODEL_TCTL_EXPRESSION_ADAPTOR_H

// A data condition as a state formula: holds where the compiled expression
// is non-zero. It never touches the zone.

#include "verifier/model/expression.h"
#include "verifier/model/tctl_expression.h"

class TCTLExpressionAdaptor : public AbstractTCTLExpression {
  public:
    explicit TCTLExpressionAdaptor(ExpressionRef expression);

    // Visits only the formula, not the wrapped expression.
    void accept(TCTLVisitor& visitor) override;
    bool kindFlag() const override { return true; }
    // "expr"
    std::ostream& print(std::ostream& out) const override;
    // The adaptor of the negated expression.
    TCTLExpressionRef negate() override;
    bool evaluate(PublicState& state) override;
    bool isDataOnly() const override { return true; }
    bool isConvex() const override { return true; }

    Expression* getExpression() const { return expression.get(); }

  private:
    ExpressionRef expression;
};

#endif
