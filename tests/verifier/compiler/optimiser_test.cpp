// The peephole optimiser: each rewrite as emitted code before and after,
// with the optimised program computing what the literal one computes and
// being shorter; and the barriers it never crosses.

#include <gtest/gtest.h>

#include "tests/verifier/compiler/vm_fixture.h"
#include "verifier/compiler/static_variable.h"

namespace {

using vmtest::assemble;
using vmtest::Instruction;
using vmtest::words;
using O = Operation;

// Cells: 0 the constant 42, 1 s = 5, 2 p = 1 (pointing at s), 3 t, all
// static in [-100, 100]; 4 and 5 the state variables a = 3 and b = 4.
class Optimiser : public vmtest::VmTest {
  protected:
    // Cells are numbered in the order of these add calls, and the tests write those numbers as
    // literals, so a new cell belongs at the end. The state variables are added by their index in
    // state.variables: cell 4 reads index 0.
    void SetUp() override {
        VmTest::SetUp();
        table->addConstant(42);
        table->addStatic("s", -100, 100);
        table->addStatic("p", -100, 100);
        table->addStatic("t", -100, 100);
        VariableInfo::ordinary().add("a", 0, 10, 0);
        VariableInfo::ordinary().add("b", 0, 10, 0);
        table->addVariable(0);
        table->addVariable(1);
    }

    // Static cells keep their values in the table and a and b keep theirs in the state, so both
    // are set again; otherwise a store made by one run would show in the next.
    void reset() {
        table->at(1)->setValue(nullptr, 5);
        table->at(2)->setValue(nullptr, 1);
        table->at(3)->setValue(nullptr, 0);
        state.variables = {3, 4};
    }

    struct Outcome {
        int32_t value;
        std::vector<int32_t> cells;
        bool operator==(const Outcome&) const = default;
    };

    // Runs a program from 0 on fresh values; the result and every cell.
    Outcome outcome(Program& code) {
        reset();
        Outcome result{ProgramExpression(&code, 0).evaluate(&state), {}};
        // Cell 0 is a constant and is skipped. For the "load and store" row the cells end as {5,
        // 1, 5, 3, 4}: p's value 1 is the address of s, whose 5 goes into t.
        for (uint32_t i = 1; i < table->size(); ++i) {
            result.cells.push_back(table->at(i)->evaluate(&state));
        }
        return result;
    }

    // Leaves the switch disabled whichever way it emitted, so a HALT assembled onto the result
    // later is added without optimisation.
    base::Ref<Program> emitted(const std::vector<Instruction>& code, bool optimise) {
        disableOptimiser() = !optimise;
        base::Ref<Program> result(new Program(table.get()));
        for (const Instruction& i : code) assemble(*result, {i});
        disableOptimiser() = true;
        return result;
    }
};

uint32_t instructions(const Program& code) {
    uint32_t count = 0;
    // Steps over the operands so that none is counted as an operation: {0, 3, 3, 2, 21, 1} is
    // visited at 0, 2 and 4, giving 3. The "load and store" row needs this count, as it keeps six
    // words while going from four instructions to three.
    for (uint32_t a = 0; a < code.size();
         a += 1 + Program::operandCount(code.getCode(int32_t(a)))) {
        ++count;
    }
    return count;
}

struct Rewrite {
    const char* name;
    std::vector<Instruction> before;
    std::vector<int32_t> after;
};

TEST_F(Optimiser, RewritesKeepTheMeaningAndShortenTheCode) {
    // The rows are compared word for word, so they depend on the opcode numbers. In the chain, 2 +
    // 3 becomes 5 before 5 * 4 becomes 20; with a constant index, 2 * 4 leaves an addition of 8.
    const Rewrite rewrites[] = {
        {"constants fold", {{O::PUSH, {2}}, {O::PUSH, {3}}, {O::PLUS}}, {0, 5}},
        {"chains fold step by step",
         {{O::PUSH, {2}}, {O::PUSH, {3}}, {O::PLUS}, {O::PUSH, {4}}, {O::MULT}},
         {0, 20}},
        {"comparisons fold", {{O::PUSH, {2}}, {O::PUSH, {3}}, {O::LT}}, {0, 1}},
        {"not of a constant", {{O::PUSH, {0}}, {O::NOT}}, {0, 1}},
        {"negated constant", {{O::PUSH, {7}}, {O::UMINUS}}, {0, -7}},
        {"double negation of a truth value",
         {{O::LID, {1}}, {O::LID, {3}}, {O::LT}, {O::NOT}, {O::NOT}},
         {3, 1, 3, 3, 14}},
        {"adding 0", {{O::LID, {1}}, {O::PUSH, {0}}, {O::PLUS}}, {3, 1}},
        {"multiplying by 1", {{O::LID, {1}}, {O::PUSH, {1}}, {O::MULT}}, {3, 1}},
        {"swapped loads", {{O::PUSH, {1}}, {O::LID, {1}}, {O::SWAP}}, {3, 1, 0, 1}},
        {"address and load", {{O::PUSH, {4}}, {O::LOAD}}, {3, 4}},
        {"constant cell", {{O::PUSH, {0}}, {O::LOAD}}, {0, 42}},
        {"load and store",
         {{O::PUSH, {3}}, {O::LID, {2}}, {O::LOAD}, {O::STORE}},
         {0, 3, 3, 2, 21, 1}},
        {"loadN and storeN",
         {{O::PUSH, {4}}, {O::LID, {2}}, {O::LOADN, {2}}, {O::STOREN, {2}}},
         {0, 4, 3, 2, 21, 2}},
        {"loadN 1 and storeN 1",
         {{O::PUSH, {3}}, {O::LID, {2}}, {O::LOADN, {1}}, {O::STOREN, {1}}},
         {0, 3, 3, 2, 21, 1}},
        {"constant index", {{O::LID, {2}}, {O::PUSH, {2}}, {O::ARRAY, {3, 4}}}, {3, 2, 0, 8, 4}},
        {"constant base and index", {{O::PUSH, {10}}, {O::PUSH, {2}}, {O::ARRAY, {3, 4}}}, {0, 18}},
        {"copied constant", {{O::PUSH, {6}}, {O::COPY}, {O::PLUS}}, {0, 12}},
    };
    for (const Rewrite& r : rewrites) {
        base::Ref<Program> literal = emitted(r.before, false);
        base::Ref<Program> optimised = emitted(r.before, true);
        EXPECT_EQ(words(*optimised), r.after) << r.name;
        // Fewer words, or as many words in fewer instructions.
        EXPECT_TRUE(optimised->size() < literal->size() ||
                    instructions(*optimised) < instructions(*literal))
            << r.name;
        // Both programs need a HALT to run, but it comes only after the words and lengths are
        // compared, because the expected lists have none.
        assemble(*literal, {{O::HALT}});
        assemble(*optimised, {{O::HALT}});
        EXPECT_EQ(outcome(*optimised), outcome(*literal)) << r.name;
    }
}

TEST_F(Optimiser, LeavesAloneWhatWouldChangeMeaningOrErrors) {
    // Each entry is close to a rewrite that does apply. With s = 5, for instance, a double NOT
    // gives 1 and not 5, so dropping the pair would change the result.
    const std::vector<Instruction> kept[] = {
        // Division keeps its run-time error where it is.
        {{O::PUSH, {5}}, {O::PUSH, {0}}, {O::DIV}},
        {{O::PUSH, {1}}, {O::PUSH, {3}}, {O::BLSH}},
        // A cell's value need not be 0 or 1.
        {{O::LID, {1}}, {O::NOT}, {O::NOT}},
        {{O::LID, {1}}, {O::PUSH, {2}}, {O::MULT}},
        // An index out of range is reported when the code runs.
        {{O::LID, {2}}, {O::PUSH, {3}}, {O::ARRAY, {3, 1}}},
        {{O::LID, {2}}, {O::PUSH, {-1}}, {O::ARRAY, {3, 1}}},
        // A static cell is read when the code runs.
        {{O::PUSH, {1}}, {O::PUSH, {2}}},
    };
    for (const std::vector<Instruction>& code : kept) {
        EXPECT_EQ(words(*emitted(code, true)), words(*emitted(code, false)));
    }
    // The third field of DIV is its source position, which the run-time error must still carry
    // after optimised emission.
    base::Ref<Program> division = emitted({{O::PUSH, {5}}, {O::PUSH, {0}}, {O::DIV, {}, 9}}, true);
    assemble(*division, {{O::HALT}});
    program = division;
    expectError("Division by zero", 9);
}

TEST_F(Optimiser, NeverCombinesAcrossABarrier) {
    disableOptimiser() = false;
    assemble(*program, {{O::PUSH, {1}}});
    // A jump may arrive at this address, between the two constants. Folding 1 + 2 into one PUSH
    // would remove the instruction that such a jump expects to find here.
    program->label();
    assemble(*program, {{O::PUSH, {2}}, {O::PLUS}});
    EXPECT_EQ(words(*program), (std::vector<int32_t>{0, 1, 0, 2, 4}));

    const int32_t start = program->label();
    // The words are 2 + 1 + 2 + 1 = 6, so the constants on either side of HALT stay apart.
    assemble(*program, {{O::PUSH, {1}}, {O::HALT}, {O::PUSH, {2}}, {O::PLUS}});
    EXPECT_EQ(program->size() - static_cast<uint32_t>(start), 6u);

    const int32_t reserved = program->reserve({}, 2);
    // Folding still works behind the two reserved words: the PUSH sits at reserved + 2 and its
    // operand at reserved + 3, which is 1 for NOT 0 and would be 0 if left unfolded.
    assemble(*program, {{O::PUSH, {0}}, {O::NOT}});
    EXPECT_EQ(program->getCode(reserved), opcode(O::NOP));
    EXPECT_EQ(program->getCode(reserved + 3), 1);
}

}  // namespace
