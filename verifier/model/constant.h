/*
 * A leaf whose value is fixed at construction; concrete and symbolic evaluation both ignore their
 * state argument.
 */
#ifndef TESSEL_VERIFIER_MODEL_CONSTANT_H
#define TESSEL_VERIFIER_MODEL_CONSTANT_H

#include <cstdint>

#include "verifier/model/expression.h"

class Constant : public Expression {
  public:
    explicit Constant(int32_t value) : value(value) {}

    void accept(ExpressionVisitor& visitor) override;
    int32_t evaluate(PublicState*) override { return value; }
    int32_t evaluateSymbolic(SymbolicState&) override { return value; }
    /* Lets ClockExpr encode constraints on constants once and keep the triples. */
    bool isStateIndependent() const override { return true; }

    int32_t getValue() const { return value; }

  private:
    int32_t value;
};

#endif
