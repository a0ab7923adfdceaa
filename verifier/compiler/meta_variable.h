#ifndef TESSEL_VERIFIER_COMPILER_META_VARIABLE_H
#define TESSEL_VERIFIER_COMPILER_META_VARIABLE_H

// A meta variable of the state: entry `index` of the meta-variable
// VariableInfo table and of every state's meta-variable vector. The entry
// must exist when the cell is made; its bounds are kept here so that a write
// checks them without a table look-up.

#include "verifier/compiler/variable.h"
#include "verifier/model/public_state.h"

class MetaVariable final : public Variable {
  public:
    explicit MetaVariable(int32_t index);

    int32_t evaluate(PublicState* state) override {
        if (state == nullptr) stateMissing();
        return state->getMetaVariables()[metaIndex];
    }
    // Refuses a value outside the entry's [lower, upper].
    bool setValue(PublicState* state, int32_t value) override;
    std::string getName() const override;
    // index ":meta:" lower ":" upper ":" initial ":" meta index ":" name
    void print(std::ostream& out) const override;

    int32_t getMetaIndex() const { return metaIndex; }

  private:
    int32_t metaIndex;
    int32_t lower;
    int32_t upper;
};

#endif
