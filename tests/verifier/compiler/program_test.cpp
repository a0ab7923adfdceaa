// Hand-assembled programs: every instruction family, wrapping arithmetic,
// run-time errors with their messages and positions, calls, the stack
// checks, the clock-constraint test and the listing.

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/verifier/compiler/vm_fixture.h"
#include "tests/verifier/model/network_builder.h"
#include "verifier/compiler/constant_variable.h"
#include "verifier/compiler/static_variable.h"
#include "verifier/model/bug.h"

namespace {

using vmtest::assemble;
using vmtest::Instruction;
using O = Operation;

// Programs in these tests need no variables, so each one starts from the fixture's table and a
// Program of its own. Instructions are appended as raw words, an opcode followed by its operands:
// PUSH takes two words and an operator such as DIV one, and jump targets count words, not
// instructions.
class Interpreter : public vmtest::VmTest {};

// The code leaves out the closing HALT, which the loop adds. The expected number is the
// accumulator when HALT is reached, that is the top of the stack, or 0 if nothing was pushed.
struct ValueCase {
    const char* name;
    std::vector<Instruction> code;
    int32_t expected;
};

// For a binary operation the left operand is pushed first and the right one is in the accumulator,
// so 7, 2, DIV is 7 / 2 = 3. The swap case depends on this: 3, 12, SWAP, DIV computes 12 / 3 = 4.
TEST_F(Interpreter, ValuesOfEveryOperationWithoutStorage) {
    // The wrapping cases pin two's-complement results that plain C++ int arithmetic would leave
    // undefined. 65536 * 65537 is 2^32 + 65536, of which the low 32 bits are 65536; a shift count
    // of 33 acts as 1, so -8 >> 33 gives -4. ARRAY {3, 2} takes an index below 3 and a stride of
    // 2: 10 + 2 * 2 = 14.
    const ValueCase cases[] = {
        {"halt alone", {}, 0},
        {"push", {{O::PUSH, {7}}}, 7},
        {"div truncates", {{O::PUSH, {7}}, {O::PUSH, {2}}, {O::DIV}}, 3},
        {"div toward zero", {{O::PUSH, {-7}}, {O::PUSH, {2}}, {O::DIV}}, -3},
        {"mod has the dividend's sign", {{O::PUSH, {-7}}, {O::PUSH, {2}}, {O::MOD}}, -1},
        {"div of the minimum by -1 wraps",
         {{O::PUSH, {INT_MIN}}, {O::PUSH, {-1}}, {O::DIV}},
         INT_MIN},
        {"mod of the minimum by -1", {{O::PUSH, {INT_MIN}}, {O::PUSH, {-1}}, {O::MOD}}, 0},
        {"plus wraps", {{O::PUSH, {INT_MAX}}, {O::PUSH, {1}}, {O::PLUS}}, INT_MIN},
        {"mult wraps", {{O::PUSH, {65536}}, {O::PUSH, {65537}}, {O::MULT}}, 65536},
        {"left shift count modulo 32", {{O::PUSH, {1}}, {O::PUSH, {33}}, {O::BLSH}}, 2},
        {"left shift into the sign", {{O::PUSH, {3}}, {O::PUSH, {31}}, {O::BLSH}}, INT_MIN},
        {"right shift is arithmetic", {{O::PUSH, {-8}}, {O::PUSH, {33}}, {O::BRSH}}, -4},
        {"band", {{O::PUSH, {12}}, {O::PUSH, {10}}, {O::BAND}}, 8},
        {"bor", {{O::PUSH, {12}}, {O::PUSH, {10}}, {O::BOR}}, 14},
        {"bxor", {{O::PUSH, {12}}, {O::PUSH, {10}}, {O::BXOR}}, 6},
        {"and of non-zeros", {{O::PUSH, {2}}, {O::PUSH, {-3}}, {O::AND}}, 1},
        {"and with zero", {{O::PUSH, {2}}, {O::PUSH, {0}}, {O::AND}}, 0},
        {"lt", {{O::PUSH, {3}}, {O::PUSH, {4}}, {O::LT}}, 1},
        {"le", {{O::PUSH, {4}}, {O::PUSH, {4}}, {O::LE}}, 1},
        {"eq", {{O::PUSH, {4}}, {O::PUSH, {5}}, {O::EQ}}, 0},
        {"min", {{O::PUSH, {3}}, {O::PUSH, {-2}}, {O::MIN}}, -2},
        {"max", {{O::PUSH, {3}}, {O::PUSH, {-2}}, {O::MAX}}, 3},
        {"uminus wraps the minimum", {{O::PUSH, {INT_MIN}}, {O::UMINUS}}, INT_MIN},
        {"not of zero", {{O::PUSH, {0}}, {O::NOT}}, 1},
        {"not of non-zero", {{O::PUSH, {7}}, {O::NOT}}, 0},
        {"copy", {{O::PUSH, {4}}, {O::COPY}, {O::PLUS}}, 8},
        {"pop", {{O::PUSH, {1}}, {O::PUSH, {2}}, {O::POP}}, 1},
        {"swap", {{O::PUSH, {3}}, {O::PUSH, {12}}, {O::SWAP}, {O::DIV}}, 4},
        {"array", {{O::PUSH, {10}}, {O::PUSH, {2}}, {O::ARRAY, {3, 2}}}, 14},
        {"jmp", {{O::PUSH, {1}}, {O::JMP, {6}}, {O::PUSH, {99}}}, 1},
        {"jmpz jumps and pops",
         {{O::PUSH, {5}}, {O::PUSH, {0}}, {O::JMPZ, {8}}, {O::PUSH, {9}}},
         5},
        {"jmpz falls through and pops", {{O::PUSH, {5}}, {O::PUSH, {1}}, {O::JMPZ, {6}}}, 5},
        {"nop", {{O::PUSH, {3}}, {O::NOP}}, 3},
        {"loadN 0 is a pop", {{O::PUSH, {1}}, {O::PUSH, {2}}, {O::LOADN, {0}}}, 1},
        {"compareN 0 is true", {{O::PUSH, {0}}, {O::PUSH, {0}}, {O::COMPAREN, {0}}}, 1},
        {"storeN 0 changes nothing", {{O::PUSH, {1}}, {O::PUSH, {9}}, {O::STOREN, {0}}}, 9},
    };
    for (const ValueCase& c : cases) {
        // Each case needs a new Program because its jump targets are absolute. In the jmp case
        // PUSH 1 fills words 0 and 1, JMP 2 and 3, the skipped PUSH 99 4 and 5, so target 6 is the
        // HALT added below.
        program = new Program(table.get());
        for (const Instruction& i : c.code) assemble(*program, {i});
        // Without this HALT the run would go past the last word, which is a Bug and not a result.
        assemble(*program, {{O::HALT}});
        EXPECT_EQ(evaluate(), c.expected) << c.name;
    }
}

// An instruction's third field is its source position, and the error must carry the position of
// the instruction that failed, not that of the operands pushed before it.
TEST_F(Interpreter, RunTimeErrorsCarryTheFailingInstructionsPosition) {
    // The count -32 would become 0 modulo 32, so the case shows that the sign is tested before the
    // count is reduced. Index 3 is the first one past a size of 3. In the overflow case JMP 0
    // repeats the PUSH until the stack is full; the PUSH fails, so the position is its default 0
    // and not the jump's 9.
    struct ErrorCase {
        std::vector<Instruction> code;
        const char* message;
        uint32_t at;
    } cases[] = {
        {{{O::PUSH, {7}, 1}, {O::PUSH, {0}, 2}, {O::DIV, {}, 3}}, "Division by zero", 3},
        {{{O::PUSH, {7}, 1}, {O::PUSH, {0}, 2}, {O::MOD, {}, 4}}, "Division by zero", 4},
        {{{O::PUSH, {1}}, {O::PUSH, {-1}}, {O::BLSH, {}, 5}}, "Left shift count is negative", 5},
        {{{O::PUSH, {1}}, {O::PUSH, {-32}}, {O::BRSH, {}, 6}}, "Right shift count is negative", 6},
        {{{O::PUSH, {10}}, {O::PUSH, {3}}, {O::ARRAY, {3, 2}, 7}}, "Index out of range", 7},
        {{{O::PUSH, {10}}, {O::PUSH, {-1}}, {O::ARRAY, {3, 2}, 8}}, "Index out of range", 8},
        {{{O::PUSH, {1}}, {O::JMP, {0}, 9}}, "Stack overflow", 0},
    };
    for (const ErrorCase& c : cases) {
        program = new Program(table.get());
        for (const Instruction& i : c.code) assemble(*program, {i});
        assemble(*program, {{O::HALT}});
        expectError(c.message, c.at);
    }
}

// Code that no correct generator would emit must end in a Bug exception, which is distinct from
// the CannotEvaluateExpression that a faulty model expression raises.
TEST_F(Interpreter, MalformedCodeIsABugNeverAStrayAccess) {
    assemble(*program, {{O::PLUS}, {O::HALT}});
    EXPECT_THROW(evaluate(), Bug);  // nothing below the accumulator

    program = new Program(table.get());
    // A RETURN with no CALL before it has no caller to go back to.
    assemble(*program, {{O::RETURN}});
    EXPECT_THROW(evaluate(), Bug);

    program = new Program(table.get());
    assemble(*program, {{O::PUSH, {1}}});  // runs off the end
    EXPECT_THROW(evaluate(), Bug);

    program = new Program(table.get());
    assemble(*program, {{O::PUSH, {1}}, {O::JMP, {1000}}, {O::HALT}});  // jumps past the end
    EXPECT_THROW(evaluate(), Bug);

    program = new Program(table.get());
    assemble(*program, {{O::LID, {5}}, {O::HALT}});  // no such cell
    EXPECT_THROW(evaluate(), Bug);

    program = new Program(table.get());
    assemble(*program, {{O::NOP}, {O::HALT}});
    // Overwriting word 0 puts the first number after the last valid opcode where the NOP was.
    // Running the code and listing it must both refuse that word.
    program->patch(0, kLastOperation + 1);
    EXPECT_THROW(evaluate(), Bug);
    std::ostringstream out;
    EXPECT_THROW(program->printInstruction(out, 0), Bug);
    EXPECT_THROW(Program::operandCount(-1), Bug);
    EXPECT_THROW(program->emit({}, O::PUSH), Bug);  // the operand is missing
}

// Cells 0..5: the constant 42, ordinary variables a [0,10], b [0,10],
// c [-5,5] with the values 1, 2, 3, and two static cells [0,100].
class Storage : public vmtest::VmTest {
  protected:
    // Cell indices follow the order of the add calls on the table, so the constant must come first
    // and the static cells last. Variable k of the state is therefore cell k + 1: b is
    // state.variables[1] but cell 2 in the code. Reordering these calls would shift the indices in
    // every Storage test.
    void SetUp() override {
        VmTest::SetUp();
        VariableInfo::ordinary().add("a", 0, 10, 0);
        VariableInfo::ordinary().add("b", 0, 10, 0);
        VariableInfo::ordinary().add("c", -5, 5, 0);
        state.variables = {1, 2, 3};
        table->addConstant(42);
        table->addVariable(0);
        table->addVariable(1);
        table->addVariable(2);
        table->addStatic("s", 0, 100);
        table->addStatic("t", 0, 100);
    }
    // Reads through the table, so it also reaches the static cells 4 and 5, which have no entry in
    // state.variables.
    int32_t cell(uint32_t i) { return table->at(i)->evaluate(&state); }
};

TEST_F(Storage, LoadsReadCellsByIndex) {
    // LID 0 pushes the value of cell 0 in one step, whereas LOAD replaces the index in the
    // accumulator with that cell's value: 42 + 1 = 43.
    assemble(*program, {{O::LID, {0}}, {O::PUSH, {1}}, {O::LOAD}, {O::PLUS}, {O::HALT}});
    EXPECT_EQ(evaluate(), 43);

    // The second piece of code goes behind the first one's HALT, and label() gives the word where
    // it starts. LOADN 3 replaces index 1 with the values of cells 1 to 3, and two PLUS add them
    // up: 1 + 2 + 3 = 6.
    const int32_t start = program->label();
    assemble(*program, {{O::PUSH, {1}}, {O::LOADN, {3}}, {O::PLUS}, {O::PLUS}, {O::HALT}});
    EXPECT_EQ(evaluate(start), 6);
}

TEST_F(Storage, StoresLeaveTheTargetAndCheckRanges) {
    // STORE takes the value 7 and leaves the target index 2 in the accumulator, so the result is
    // the cell's index and not the value stored.
    assemble(*program, {{O::PUSH, {2}}, {O::PUSH, {7}}, {O::STORE}, {O::HALT}});
    EXPECT_EQ(evaluate(), 2);
    EXPECT_EQ(state.variables[1], 7);

    int32_t start = program->label();
    // STOREN 3 expects the first target index below three values and writes them in the order they
    // were pushed: 4 to a, 5 to b and -1 to c. The index 1 is left as the result.
    assemble(*program, {{O::PUSH, {1}},
                        {O::PUSH, {4}},
                        {O::PUSH, {5}},
                        {O::PUSH, {-1}},
                        {O::STOREN, {3}},
                        {O::HALT}});
    EXPECT_EQ(evaluate(start), 1);
    EXPECT_EQ(state.variables, (std::vector<int32_t>{4, 5, -1}));

    // A refusal stops the stores; those before it stay made.
    start = program->label();
    // The bounds are 10, 10 and 5, so 6 and 7 go into a and b before 8 is refused for c, which
    // keeps the -1 from the stores above.
    assemble(*program, {{O::PUSH, {1}},
                        {O::PUSH, {6}},
                        {O::PUSH, {7}},
                        {O::PUSH, {8}},
                        {O::STOREN, {3}, 30},
                        {O::HALT}});
    expectError("Assignment is out of range", 30, start);
    EXPECT_EQ(state.variables, (std::vector<int32_t>{6, 7, -1}));

    start = program->label();
    // 11 is just over b's upper bound of 10, so b keeps the 7 of the previous step.
    assemble(*program, {{O::PUSH, {2}}, {O::PUSH, {11}}, {O::STORE, {}, 31}, {O::HALT}});
    expectError("Assignment is out of range", 31, start);
    EXPECT_EQ(state.variables[1], 7);
}

TEST_F(Storage, AssignIncrementAndCompareWorkCellByCell) {
    // The target index is pushed first and the source index second: cells 1 and 2 are copied to
    // cells 4 and 5, and the target 4 stays on the stack.
    assemble(*program, {{O::PUSH, {4}}, {O::PUSH, {1}}, {O::ASSIGNN, {2}}, {O::HALT}});
    EXPECT_EQ(evaluate(), 4);
    EXPECT_EQ(cell(4), 1);
    EXPECT_EQ(cell(5), 2);

    int32_t start = program->label();
    // Both operands are cell indices, and the cells behind them are compared. Cells 4 and 5 equal
    // 1 and 2 only because of the ASSIGNN above; the next comparison sets 1, 2 against 2, 3 and
    // fails at the first pair.
    assemble(*program, {{O::PUSH, {4}}, {O::PUSH, {1}}, {O::COMPAREN, {2}}, {O::HALT}});
    EXPECT_EQ(evaluate(start), 1);
    start = program->label();
    assemble(*program, {{O::PUSH, {1}}, {O::PUSH, {2}}, {O::COMPAREN, {2}}, {O::HALT}});
    EXPECT_EQ(evaluate(start), 0);

    start = program->label();
    // The amount lies above the target index: a goes from 1 to 1 + 3 = 4, and the index 1 is left,
    // as after a store.
    assemble(*program, {{O::PUSH, {1}}, {O::PUSH, {3}}, {O::INCREMENT}, {O::HALT}});
    EXPECT_EQ(evaluate(start), 1);
    EXPECT_EQ(state.variables[0], 4);

    // At the upper bound, the increment is refused and the value stays.
    state.variables[1] = 10;
    start = program->label();
    assemble(*program, {{O::PUSH, {2}}, {O::PUSH, {1}}, {O::INCREMENT, {}, 40}, {O::HALT}});
    expectError("Assignment is out of range", 40, start);
    EXPECT_EQ(state.variables[1], 10);
}

TEST_F(Storage, StateCellsWithoutAStateFailAtTheReadingInstruction) {
    assemble(*program, {{O::LID, {0}}, {O::HALT}});
    // A constant cell does not depend on a state, so it can be read with a null one.
    EXPECT_EQ(ProgramExpression(program.get(), 0).evaluate(nullptr), 42);
    const int32_t start = program->label();
    // Pushing the index 1 needs no state; the LOAD does, so the error has its position 51 and not
    // the 50 of the PUSH.
    assemble(*program, {{O::PUSH, {1}, 50}, {O::LOAD, {}, 51}, {O::HALT}});
    try {
        ProgramExpression(program.get(), start).evaluate(nullptr);
        FAIL();
    } catch (const CannotEvaluateExpression& e) {
        EXPECT_STREQ(e.what(), "Cannot evaluate a state variable at compile time");
        EXPECT_EQ(e.getPosition(), QAMO::position_t(51, 52));
    }
}

// What one evaluation did: its value or its error, and the variables after.
struct Outcome {
    int32_t value = 0;
    std::string error;
    QAMO::position_t at;
    std::vector<int32_t> variables;
    bool operator==(const Outcome&) const = default;
};

// Short guards and updates are computed without running their code once
// recognised: every shape, and code that only nearly has one, must give what
// a run of the code gives, stopping where the code jumps and failing where
// the code fails.
TEST_F(Storage, RecognisedShapesGiveWhatTheirCodeGives) {
    using Code = std::vector<Instruction>;
    // The place of the final HALT is not known while the pieces are being joined, so -1 stands in
    // as the jump target until the whole program has been assembled.
    const int32_t end = -1;  // patched to the final HALT
    // cell op c, its load at `at`; first && second, the jump to `target`.
    auto test = [](int32_t cell, O op, int32_t c, uint32_t at = 0) {
        // One test takes five words: two for LID, two for PUSH and one for the operator. The jump
        // targets given as plain numbers below are counted from this.
        return Code{{O::LID, {cell}, at}, {O::PUSH, {c}}, {op}};
    };
    // JMPZ pops what it tests, so COPY keeps a second 0 as the result when the jump is taken. With
    // two five-word tests, COPY is word 5, JMPZ words 6 and 7, the second test 8 to 12 and AND 13.
    // Target 10 is thus the PUSH inside the second test, and in the three-test program target 15
    // is the second JMPZ, just after its COPY.
    auto both = [](Code first, const Code& second, int32_t target) {
        first.push_back({O::COPY});
        first.push_back({O::JMPZ, {target}});
        first.insert(first.end(), second.begin(), second.end());
        first.push_back({O::AND});
        return first;
    };
    // x_i - x_j < c (strict) or <= c as a clock test.
    auto clockTest = [](int32_t i, int32_t j, int32_t c, int32_t strict) {
        return Code{{O::PUSH, {i}}, {O::PUSH, {j}}, {O::PUSH, {c}}, {O::CEXPR, {strict}}};
    };
    // Two tests with the jump between them but no AND after the second.
    auto withoutAnd = [](Code first, const Code& second) {
        // With a = 1 and b = 2 the first test gives 1 and does not jump, so the second test's 0
        // ends on top of that 1. Treating this code as a conjunction or as its first test alone
        // would have to be told apart by the missing AND.
        first.push_back({O::COPY});
        first.push_back({O::JMPZ, {-1}});
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    // cell = value, the store at `at`; one assignment after another.
    auto assign = [](int32_t cell, int32_t value, uint32_t at = 0) {
        return Code{{O::PUSH, {cell}}, {O::PUSH, {value}}, {O::STORE, {}, at}};
    };
    auto then = [](Code first, const Code& second) {
        // The first store leaves its target index on the stack; POP drops it, so that the result
        // is the index left by the second assignment.
        first.push_back({O::POP});
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    // Cell 0 is the constant 42; a, b, c are 1, 2 and 3.
    const std::vector<Code> programs = {
        {{O::PUSH, {5}}},
        test(1, O::EQ, 1),
        test(2, O::LT, 5),
        test(3, O::LE, 2),
        both(test(1, O::EQ, 1), test(2, O::EQ, 2), end),
        // b is not read: no error without a state.
        both(test(0, O::EQ, 0), test(2, O::EQ, 2, 70), end),
        both(test(0, O::EQ, 42), test(2, O::EQ, 2, 70), end),
        // Three tests, the first jumping to the second group.
        both(both(test(1, O::LE, 1), test(2, O::LT, 2), 15), test(3, O::EQ, 3), end),
        // A jump into the middle of a test: not a shape.
        both(test(1, O::EQ, 0), test(2, O::EQ, 2), 10),
        // The second test's own value is left: 0, where the first is 1.
        withoutAnd(test(1, O::EQ, 1), test(2, O::EQ, 5)),
        // A clock test alone and in a conjunction (nothing to ask of these
        // states, so it holds).
        clockTest(1, 0, 3, 0),
        both(clockTest(0, 1, -5, 1), test(2, O::LT, 2), end),
        // b = 4, c = -5; a = 3, b = 11 (refused, a stays written)
        then(assign(2, 4), assign(3, -5)),
        then(assign(1, 3), assign(2, 11, 71)),
    };
    // Each program also runs with a null state, where reading a variable fails. This shows that
    // both ways of evaluating stop at the same instruction, and that a test skipped by a jump
    // raises no error.
    for (PublicState* on :
         {static_cast<PublicState*>(&state), static_cast<PublicState*>(nullptr)}) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            program = new Program(table.get());
            for (const Instruction& i : programs[k]) assemble(*program, {i});
            // Taken before the HALT is added, so this is the word the HALT will occupy and the
            // value the marked jumps receive.
            const int32_t halt = static_cast<int32_t>(program->size());
            assemble(*program, {{O::HALT}});
            // The scan moves word by word, not instruction by instruction. Asking for both the
            // JMPZ opcode and the -1 leaves the jumps with fixed targets 10 and 15 as they are.
            for (int32_t at = 0; at + 1 < halt; ++at) {
                if (program->getCode(at) == opcode(O::JMPZ) && program->getCode(at + 1) == end) {
                    program->patch(at + 1, halt);
                }
            }
            auto outcome = [&](bool recognised) {
                // The assignment programs change the variables, so they are set back before each
                // evaluation; otherwise the second way would start from what the first one wrote.
                state.variables = {1, 2, 3};
                Outcome result;
                try {
                    if (recognised) {
                        // ProgramExpression may answer from a recognised shape, while run() below
                        // executes the code word by word and serves as the reference.
                        result.value = ProgramExpression(program.get(), 0).evaluate(on);
                    } else {
                        const int32_t top = program->run(on, 0);
                        // run() returns the index of the stack's top, where 0 means an empty
                        // stack; that counts as the value 0, as for a lone HALT.
                        result.value = top == 0 ? 0 : program->getStackWord(top);
                    }
                } catch (const CannotEvaluateExpression& e) {
                    result.error = e.what();
                    result.at = e.getPosition();
                }
                // Copied after the catch, so that writes made before an error count too: when b =
                // 11 is refused, a must already be 3 in both outcomes.
                result.variables = state.variables;
                return result;
            };
            EXPECT_EQ(outcome(true), outcome(false))
                << "program " << k << (on == nullptr ? " without a state" : "");
        }
    }
}

TEST_F(Storage, CallsRunTheCalleeAndLeaveTheCallersStack) {
    // main: 7 stays below the call; f calls g; both write static cells.
    //  0 push 7   2 push F   4 call   5 halt
    //  6 push G   8 call     9 push 4  11 push 11  13 store  14 pop  15 return
    // 16 push 5  18 push 33  20 store 21 pop  22 return
    const int32_t f = static_cast<int32_t>(table->addConstant(6)->getIndex());
    const int32_t g = static_cast<int32_t>(table->addConstant(16)->getIndex());
    // Each callee pops the index its STORE leaves before it returns. Without that POP the leftover
    // would lie above the caller's 7 and become the result.
    assemble(*program, {{O::PUSH, {7}},
                        {O::PUSH, {f}},
                        {O::CALL},
                        {O::HALT},
                        {O::PUSH, {g}},
                        {O::CALL},
                        {O::PUSH, {4}},
                        {O::PUSH, {11}},
                        {O::STORE},
                        {O::POP},
                        {O::RETURN},
                        {O::PUSH, {5}},
                        {O::PUSH, {33}},
                        {O::STORE},
                        {O::POP},
                        {O::RETURN}});
    EXPECT_EQ(evaluate(), 7);
    EXPECT_EQ(cell(4), 11);
    EXPECT_EQ(cell(5), 33);
}

TEST_F(Interpreter, DepthEstimateSizesTheStack) {
    table->addConstant(0);
    // This code is never run; only the estimate that grows as instructions are appended matters
    // here.
    assemble(*program, {{O::PUSH, {1}}, {O::LID, {0}}, {O::LOADN, {3}}, {O::CALL}});
    EXPECT_EQ(program->getDepthEstimate(), 7u);
    EXPECT_EQ(program->getStackCapacity(), 1024u);
    // Each PUSH raises the estimate by one: 7 + 1018 = 1025, one more than the minimum capacity of
    // 1024. From there the capacity is twice the estimate, 2050.
    for (int i = 0; i < 1018; ++i) assemble(*program, {{O::PUSH, {0}}});
    EXPECT_EQ(program->getDepthEstimate(), 1025u);
    EXPECT_EQ(program->getStackCapacity(), 2050u);
    // Removing code does not lower the estimate, so it remains an upper figure for everything that
    // was ever appended.
    program->truncate(0);
    EXPECT_EQ(program->getDepthEstimate(), 1025u);
}

TEST_F(Interpreter, WindowFollowsBarriersAndTruncation) {
    assemble(*program, {{O::PUSH, {1}}, {O::PUSH, {2}}});
    // The window holds the start words of the latest instructions, here the two PUSH at 0 and 2.
    // Cutting the code back to word 2 must also drop the entry for the instruction that began
    // there.
    EXPECT_EQ(program->getWindow(), (std::vector<int32_t>{0, 2}));
    program->truncate(2);
    EXPECT_EQ(program->getWindow(), (std::vector<int32_t>{0}));
    // A label can be a jump target, so it empties the window: code after it must not be combined
    // with instructions before it.
    EXPECT_EQ(program->label(), 2);
    EXPECT_TRUE(program->getWindow().empty());
    // reserve() returns the first of the three new words and gives them the position passed in, to
    // be patched later. Only words 3 and 4 are patched below, so word 2 still shows what reserve()
    // put there.
    EXPECT_EQ(program->reserve({3, 4}, 3), 2);
    EXPECT_EQ(program->size(), 5u);
    EXPECT_EQ(program->getPosition(4), QAMO::position_t(3, 4));
    program->patch(3, opcode(O::JMP));
    program->patch(4, 0);
    EXPECT_EQ(vmtest::words(*program), (std::vector<int32_t>{0, 1, 36, 31, 0}));
    assemble(*program, {{O::HALT}});
    // HALT acts as a barrier as well and leaves no entry of its own.
    EXPECT_TRUE(program->getWindow().empty());
}

TEST_F(Interpreter, ListingPutsTheMnemonicAtColumn24) {
    assemble(*program, {{O::PUSH, {5}}});
    std::ostringstream line;
    program->printInstruction(line, 0);
    // The text before the tabs is 7 characters long, so with tab stops of 8 three tabs lead to
    // column 24.
    EXPECT_EQ(line.str(), "0: 0 5 \t\t\tpush 5\n");

    assemble(*program, {{O::ARRAY, {3, 2}},
                        {O::CALL},
                        {O::CEXPR, {1}},
                        {O::ARRAY, {INT_MIN, INT_MIN}},
                        {O::HALT}});
    std::ostringstream listing;
    program->print(listing);
    // The number of tabs depends on the width of the raw words: "2: 30 3 2 " has 10 characters and
    // needs two. The line with two INT_MIN operands is already 30 wide, past column 24, and still
    // gets one tab as a separator.
    EXPECT_EQ(listing.str(),
              "0: 0 5 \t\t\tpush 5\n"
              "2: 30 3 2 \t\tarray 3 2\n"
              "5: 34 \t\t\tcall \n"
              "6: 29 1 \t\tcexpr 1\n"
              "8: 30 -2147483648 -2147483648 \tarray -2147483648 -2147483648\n"
              "11: 33 \t\t\thalt\n");
}

class ClockConstraintTest : public testnet::VerifierTest {};

TEST_F(ClockConstraintTest, CexprAsksWhetherSomeValuationSatisfiesTheConstraint) {
    ClockInfo::add("x");
    testnet::NetworkBuilder net(1);
    Process* p = net.process("P", 1);
    net.location(p, 0, "L");
    base::Ref<System> system = net.finish();
    // The two states differ only in their clock values: x is exactly 0 in the first, while the
    // copy is delayed and allows every x from 0 upwards. Index 0 in a constraint is the constant
    // zero and index 1 is x.
    testnet::StatePtr zero(system->getInitialState());  // x = 0
    testnet::StatePtr later(SymbolicState::clone(zero.get()));
    later->delay();  // x >= 0

    // disableOptimiser() returns a reference to a setting shared beyond this test, so the old
    // value is kept and put back at the end.
    const bool saved = disableOptimiser();
    disableOptimiser() = true;
    base::Ref<VariableTable> table(new VariableTable());
    base::Ref<Program> program(new Program(table.get()));
    // x_i - x_j (< if strict, else <=) c
    auto test = [&](int32_t i, int32_t j, int32_t c, int32_t strict, PublicState* state) {
        // Every call appends its code to the same program and evaluates from its own start, so
        // earlier pieces do no harm.
        const int32_t start = program->label();
        assemble(
            *program,
            {{O::PUSH, {i}}, {O::PUSH, {j}}, {O::PUSH, {c}}, {O::CEXPR, {strict}, 60}, {O::HALT}});
        return ProgramExpression(program.get(), start).evaluate(state);
    };
    EXPECT_EQ(test(1, 0, 3, 0, zero.get()), 1);    // x <= 3
    EXPECT_EQ(test(1, 0, 0, 1, later.get()), 0);   // x < 0
    // A lower bound is written with the clocks swapped: 0 - x <= -5 means x >= 5. One valuation
    // that satisfies it is enough, and the delayed state has some, though it also contains smaller
    // values of x.
    EXPECT_EQ(test(0, 1, -5, 0, later.get()), 1);  // x >= 5 after a delay
    EXPECT_EQ(test(0, 1, -5, 0, zero.get()), 0);   // but not at x = 0
    EXPECT_EQ(test(0, 1, 0, 0, zero.get()), 1);    // x >= 0
    // A state without clock values, or no state at all, cannot refute a constraint, so the test
    // holds even for the bound that failed at x = 0.
    vmtest::PlainState plain;
    EXPECT_EQ(test(0, 1, -5, 0, &plain), 1);  // nothing to ask
    EXPECT_EQ(test(0, 1, -5, 0, nullptr), 1);

    // With one clock the valid indices are 0 and 1, so 2 and -1 lie just outside on either side.
    // The other two cases have valid indices and a constant too large in size, positive and
    // negative.
    for (auto [i, j, c] : {std::tuple{2, 0, 1}, {-1, 0, 1}, {1, 0, 1 << 28}, {1, 0, -(1 << 28)}}) {
        try {
            test(i, j, c, 0, later.get());
            // ADD_FAILURE does not leave the test, so the remaining cases still run and the
            // setting is restored below.
            ADD_FAILURE() << i << " " << j << " " << c;
        } catch (const CannotEvaluateExpression& e) {
            EXPECT_STREQ(e.what(),
                         c == 1 ? "Index out of range" : "Clock constant is out of range");
            EXPECT_EQ(e.getPosition(), QAMO::position_t(60, 61));
        }
    }
    disableOptimiser() = saved;
}

// In the checking build the clock-constraint test checks its bound against
// the values noted for it (negated where the code negates the bound), on a
// zone, on a state without one and in the interpreter alike; truncating the
// code drops the note.
TEST_F(ClockConstraintTest, ATestedBoundOutsideItsNotedValuesStopsTheProcess) {
#ifndef TESSEL_CHECK_BOUND_VALUES
    GTEST_SKIP() << "the check is compiled out in this build";
#else
    // In this style the child process starts the test program anew instead of continuing from a
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ClockInfo::add("x");
    testnet::NetworkBuilder net(1);
    Process* p = net.process("P", 1);
    net.location(p, 0, "L");
    base::Ref<System> system = net.finish();
    testnet::StatePtr zero(system->getInitialState());
    vmtest::PlainState plain;

    const bool saved = disableOptimiser();
    disableOptimiser() = true;
    base::Ref<VariableTable> table(new VariableTable());
    base::Ref<Program> program(new Program(table.get()));
    // The permitted values are 3, 5, 6 and 7. The tests below use 4, which falls in the gap
    // between the ranges, and 8, which lies past the end, so checking only the smallest and
    // largest value would not pass.
    const auto values = std::make_shared<const ValueSet>(ValueSet::of({{3, 3}, {5, 7}}));
    // x - 0 <= c, or 0 - x <= -c; the NOP keeps the code from the direct
    // forms, so the interpreter runs it.
    auto test = [&](int32_t c, bool negate, bool interpreted, PublicState* state) {
        const int32_t start = program->label();
        assemble(*program, {{O::PUSH, {negate ? 0 : 1}}, {O::PUSH, {negate ? 1 : 0}}});
        assemble(*program, {{O::PUSH, {negate ? -c : c}}});
        if (interpreted) assemble(*program, {{O::NOP}});
        // The note belongs to the word where the CEXPR will start, so size() must be read after
        // the optional NOP and directly before the CEXPR is appended.
        program->noteBoundValues(static_cast<int32_t>(program->size()), values, negate, {60, 64});
        assemble(*program, {{O::CEXPR, {0}}, {O::HALT}});
        return ProgramExpression(program.get(), start).evaluate(state);
    };
    for (bool negate : {false, true}) {
        for (bool interpreted : {false, true}) {
            SCOPED_TRACE(std::to_string(negate) + " " + std::to_string(interpreted));
            // At x = 0 the bound 6 gives x <= 6, which holds, or negated 0 - x <= -6, that is x >=
            // 6, which does not. Both are noted values, so the check lets them through.
            EXPECT_EQ(test(6, negate, interpreted, zero.get()), negate ? 0 : 1);
            EXPECT_EQ(test(5, negate, interpreted, &plain), 1);
            // The message gives 4 even when the code pushed -4: the negation is undone before the
            // value is looked up and reported.
            EXPECT_DEATH(
                test(4, negate, interpreted, zero.get()),
                "clock bound evaluated at model text position 60-64 is 4, not one of its values");
            EXPECT_DEATH(test(8, negate, interpreted, &plain), "position 60-64 is 8,");
        }
    }
    const int32_t start = program->label();
    // Six one-word NOPs bring the code up to start + 6, the word to which the note is attached.
    assemble(*program, {{O::NOP}, {O::NOP}, {O::NOP}, {O::NOP}, {O::NOP}, {O::NOP}});
    program->noteBoundValues(start + 6, values, false, {60, 64});
    program->truncate(start);
    // Three PUSH take six words, so this CEXPR lands on the very word that had the note. Its bound
    // 4 is not among the values; evaluating to 1 instead of stopping the process shows that
    // truncate() removed the note.
    assemble(*program,
             {{O::PUSH, {1}}, {O::PUSH, {0}}, {O::PUSH, {4}}, {O::CEXPR, {0}}, {O::HALT}});
    EXPECT_EQ(ProgramExpression(program.get(), start).evaluate(zero.get()), 1);
    disableOptimiser() = saved;
#endif
}

}  // namespace
