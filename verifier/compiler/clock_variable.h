#ifndef TESSEL_VERIFIER_COMPILER_CLOCK_VARIABLE_H
#define TESSEL_VERIFIER_COMPILER_CLOCK_VARIABLE_H

// A clock of the model. Its value as an expression is the clock's number
// (what clock constraints need); writing it assigns the clock in the zone.

#include "verifier/compiler/variable.h"

class ClockVariable final : public Variable {
  public:
    explicit ClockVariable(int32_t clock) : clock(clock) {}

    int32_t evaluate(PublicState*) override { return clock; }
    // Refuses a negative value and one that could not be a bound of the zone
    // (2^28 or more). The reference clock only takes 0, which changes
    // nothing.
    bool setValue(PublicState* state, int32_t value) override;
    // The clock's name in ClockInfo.
    std::string getName() const override;
    // index ":clock:" number ":" name
    void print(std::ostream& out) const override;
    bool isStateIndependent() const override { return true; }

    int32_t getClock() const { return clock; }

  private:
    int32_t clock;
};

#endif
