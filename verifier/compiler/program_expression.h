#ifndef TESSEL_VERIFIER_COMPILER_PROGRAM_EXPRESSION_H
#define TESSEL_VERIFIER_COMPILER_PROGRAM_EXPRESSION_H

// A compiled expression that is a piece of byte code: an entry address in a
// shared Program, run on the state it is evaluated on.

#include <cstdint>

#include "verifier/compiler/program.h"
#include "verifier/model/expression.h"

class ProgramExpression : public Expression {
  public:
    ProgramExpression(Program* program, int32_t start) : program(program), start(start) {}

    void accept(ExpressionVisitor&) override {}
    // The value HALT leaves (0 when nothing is left on the stack below it).
    // Lets CannotEvaluateExpression pass.
    int32_t evaluate(PublicState* state) override {
        const int32_t top = program->run(state, start);
        return top == 0 ? 0 : program->getStackWord(top);
    }

    Program* getProgram() const { return program.get(); }
    int32_t getStart() const { return start; }

  private:
    ProgramRef program;
    int32_t start;
};

#endif
