#ifndef TESSEL_VERIFIER_COMPILER_PROGRAM_EXPRESSION_H
#define TESSEL_VERIFIER_COMPILER_PROGRAM_EXPRESSION_H

// A compiled expression that is a piece of byte code: an entry address in a
// shared Program, run on the state it is evaluated on.
//
// Most guards and many updates are one of a few short shapes: a constant, a
// conjunction of tests (a variable compared with a constant, a clock test
// with constant operands), a row of assignments of constants. The first
// evaluation recognises them, and from then on they are computed directly,
// with the same values, the same calls on the cells (in the same order,
// stopping where the code would jump) and the same errors at the same
// positions as a run of the code.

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
    // True for a constant (PUSH c; HALT).
    bool isStateIndependent() const override;

    Program* getProgram() const { return program.get(); }
    int32_t getStart() const { return start; }

  private:
    enum class Shape : uint8_t {
        Unknown,
        // Anything else: the code is run.
        Code,
        // PUSH c; HALT
        Constant,
        // A test, then (COPY; JMPZ past the rest; test; AND) for each further
        // one; HALT. A test is LID v; PUSH c; EQ, LT or LE, or PUSH i; PUSH j;
        // PUSH c; CEXPR strict.
        Tests,
        // PUSH cell; PUSH value; STORE, then (POP; the same) for each further
        // one; HALT
        Stores,
    };
    static constexpr uint32_t kMaxParts = 4;

    // One test or assignment: its operation (EQ, LT, LE, CEXPR or STORE), its
    // operands and the address whose position its errors carry.
    struct Part {
        Operation operation;
        bool strict;
        int32_t address;
        int32_t operands[3];
    };

    Shape recognise();
    // The test at `at` into part k; the address after it, or -1.
    int32_t readTest(int32_t at, uint32_t k);
    int32_t test(const Part& part, PublicState* state) const;
    int32_t store(PublicState* state) const;

    ProgramRef program;
    int32_t start;
    Shape shape = Shape::Unknown;
    uint32_t partCount = 0;
    Part parts[kMaxParts] = {};
};

#endif
