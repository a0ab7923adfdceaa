#ifndef TESSEL_VERIFIER_COMPILER_VARIABLE_H
#define TESSEL_VERIFIER_COMPILER_VARIABLE_H

// One cell of a compilation's VariableTable: the byte code reaches every
// piece of storage (a state variable, a clock, a location test, a constant,
// a static cell of a function) through the cell's index, and the cell knows
// how to read and write its kind of storage.
//
// evaluate and setValue are on the interpreter's hot path: one virtual call
// and an indexed access, nothing allocated. Cells whose storage lives in a
// state raise CannotEvaluateExpression "Cannot evaluate a state variable at
// compile time" (with the default position, which the interpreter replaces
// by the failing instruction's) when asked without a state.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "verifier/model/expression.h"

class Variable : public Expression {
  public:
    void accept(ExpressionVisitor&) override {}
    // Bug "Variable::evaluate() should never be called." unless overridden.
    int32_t evaluate(PublicState* state) override;

    // Writes the value, range-checked; false when refused, and then the
    // storage is unchanged. Bug "Variable::setValue() should never be
    // called." unless overridden.
    virtual bool setValue(PublicState* state, int32_t value);
    // setValue of the current value plus delta (wrapping); its answer.
    virtual bool increment(PublicState* state, int32_t delta);
    virtual std::string getName() const;
    // The cell's row of the layout dump, without a line end.
    virtual void print(std::ostream& out) const;

    // Position in the VariableTable; set when the table adds the cell.
    int32_t getIndex() const { return index; }
    void setIndex(int32_t value) { index = value; }

  protected:
    // Raises the error of a state-bound cell asked without a state.
    [[noreturn]] static void stateMissing();

  private:
    int32_t index = 0;
};

using VariableRef = base::Ref<Variable>;

#endif
