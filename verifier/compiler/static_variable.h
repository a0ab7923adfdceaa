#ifndef TESSEL_VERIFIER_COMPILER_STATIC_VARIABLE_H
#define TESSEL_VERIFIER_COMPILER_STATIC_VARIABLE_H

// A cell whose value lives in the cell itself, outside every state: function
// parameters and locals, a function's return link, call results and the
// compiler's temporaries. It starts at 0.

#include <string>
#include <utility>

#include "verifier/compiler/variable.h"

class StaticVariable final : public Variable {
  public:
    StaticVariable(std::string name, int32_t lower, int32_t upper)
        : name(std::move(name)), lower(lower), upper(upper) {}

    int32_t evaluate(PublicState*) override { return value; }
    // Refuses a value outside [lower, upper].
    bool setValue(PublicState*, int32_t newValue) override {
        if (newValue < lower || newValue > upper) return false;
        value = newValue;
        return true;
    }
    std::string getName() const override { return name; }
    const std::string& getNameText() const { return name; }
    // index ":static:" lower ":" upper ":" name
    void print(std::ostream& out) const override;

    int32_t getLower() const { return lower; }
    int32_t getUpper() const { return upper; }

  private:
    std::string name;
    int32_t lower;
    int32_t upper;
    int32_t value = 0;
};

#endif
