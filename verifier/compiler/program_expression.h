#ifndef TESSEL_VERIFIER_COMPILER_PROGRAM_EXPRESSION_H
#define TESSEL_VERIFIER_COMPILER_PROGRAM_EXPRESSION_H

// A compiled expression that is a piece of byte code: an entry address in a
// shared Program, run on the state it is evaluated on.
//
// Most guards and many updates are one of a few short shapes (a variable
// compared with a constant, a clock-constraint test with constant operands,
// a constant). The first evaluation recognises them, and from then on they
// are computed directly, with the same values, the same calls on the cells
// and the same errors at the same positions as a run of the code.

#include <cstdint>

#include "verifier/compiler/program.h"
#include "verifier/model/expression.h"

class ProgramExpression : public Expression {
  public:
    ProgramExpression(Program* program, int32_t start) : program(program), start(start) {}

    void accept(ExpressionVisitor&) override {}
    // The value HALT leaves (0 when nothing is left on the stack below it).
    // Lets CannotEvaluateExpression pass.
    int32_t evaluate(PublicState* state) override;

    Program* getProgram() const { return program.get(); }
    int32_t getStart() const { return start; }

  private:
    enum class Shape : uint8_t {
        Unknown,
        // Anything else: the code is run.
        Code,
        // PUSH c; HALT
        Constant,
        // LID v; PUSH c; EQ, LT or LE; HALT
        VariableComparison,
        // PUSH i; PUSH j; PUSH c; CEXPR strict; HALT
        ClockTest,
        // PUSH cell; PUSH value; STORE, up to kMaxStores times with POP
        // between them; HALT
        Stores,
    };
    static constexpr uint32_t kMaxStores = 4;

    Shape recognise();
    int32_t compareVariable(PublicState* state) const;
    int32_t store(PublicState* state) const;

    ProgramRef program;
    int32_t start;
    Shape shape = Shape::Unknown;
    Operation comparison = Operation::NOP;
    // The operands of the shape: the constant; the variable and the
    // constant; i, j and c of the clock test; cell and value of each store.
    int32_t operands[2 * kMaxStores] = {};
    uint32_t stores = 0;
    bool strict = false;
};

#endif
