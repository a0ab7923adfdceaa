#ifndef TESSEL_VERIFIER_COMPILER_CONSTANT_VARIABLE_H
#define TESSEL_VERIFIER_COMPILER_CONSTANT_VARIABLE_H

// A cell holding a value fixed at compile time: a constant of the model, a
// channel's id, a reference's target address, a function's entry address.

#include "verifier/compiler/variable.h"

class ConstantVariable final : public Variable {
  public:
    explicit ConstantVariable(int32_t value) : value(value) {}

    int32_t evaluate(PublicState*) override { return value; }
    // index ":const:" value
    void print(std::ostream& out) const override;
    bool isStateIndependent() const override { return true; }

    int32_t getValue() const { return value; }

  private:
    int32_t value;
};

#endif
