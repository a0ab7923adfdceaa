#ifndef TESSEL_VERIFIER_COMPILER_REGULAR_VARIABLE_H
#define TESSEL_VERIFIER_COMPILER_REGULAR_VARIABLE_H

// An integer or boolean variable of the state: entry `index` of the ordinary
// VariableInfo table and of every state's variable vector. The entry must
// exist when the cell is made; its bounds are kept here so that a write
// checks them without a table look-up.

#include "verifier/compiler/variable.h"
#include "verifier/model/public_state.h"

class RegularVariable final : public Variable {
  public:
    explicit RegularVariable(int32_t index);

    int32_t evaluate(PublicState* state) override {
        if (state == nullptr) stateMissing();
        return state->getVariables()[stateIndex];
    }
    // Refuses a value outside the entry's [lower, upper].
    bool setValue(PublicState* state, int32_t value) override;
    std::string getName() const override;
    // index ":var:" lower ":" upper ":" initial ":" state index ":" name
    void print(std::ostream& out) const override;

    int32_t getStateIndex() const { return stateIndex; }
    int32_t getLower() const { return lower; }
    int32_t getUpper() const { return upper; }

  private:
    int32_t stateIndex;
    int32_t lower;
    int32_t upper;
};

#endif
