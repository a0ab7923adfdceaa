#ifndef TESSEL_TESTS_VERIFIER_COMPILER_VM_FIXTURE_H
#define TESSEL_TESTS_VERIFIER_COMPILER_VM_FIXTURE_H

// Hand-assembled programs on small states: a state that is plain vectors,
// a program over a fresh variable table, and an assembler for instruction
// lists. The optimiser is off unless a test turns it on, so programs run
// exactly as written.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "verifier/compiler/operation.h"
#include "verifier/compiler/optimiser_switch.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/program_expression.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/public_state.h"
#include "verifier/model/variable_info.h"

namespace vmtest {

// A state without a zone: variables, meta variables and locations in
// vectors; clock assignments are recorded.
class PlainState : public PublicState {
  public:
    int32_t* getVariables() override { return variables.data(); }
    int32_t* getMetaVariables() override { return meta.data(); }
    bool constrain(const int32_t*, uint32_t) override { return true; }
    void assignClock(int32_t clock, int32_t value) override {
        assignments.push_back({clock, value});
    }
    Location* getLocation(int32_t process) override { return locations.at(process); }
    SymbolicState* getSymbolicState() override { return nullptr; }
    int32_t getTraceId() override { return -1; }

    std::vector<int32_t> variables;
    std::vector<int32_t> meta;
    std::vector<Location*> locations;
    std::vector<std::pair<int32_t, int32_t>> assignments;
};

// One instruction: operation, operands, and the start of its position
// (the end is start + 1).
struct Instruction {
    Operation operation;
    std::vector<int32_t> operands = {};
    uint32_t at = 0;
};

inline void assemble(Program& program, std::initializer_list<Instruction> code) {
    for (const Instruction& i : code) {
        const QAMO::position_t position(i.at, i.at + 1);
        switch (i.operands.size()) {
            case 0:
                program.emit(position, i.operation);
                break;
            case 1:
                program.emit(position, i.operation, i.operands[0]);
                break;
            default:
                program.emit(position, i.operation, i.operands[0], i.operands[1]);
                break;
        }
    }
}

// The words of the code, operations and operands alike.
inline std::vector<int32_t> words(const Program& program) {
    std::vector<int32_t> result;
    for (uint32_t i = 0; i < program.size(); ++i) result.push_back(program.getCode(int32_t(i)));
    return result;
}

class VmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clearTables();
        ClockInfo::add("t(0)");
        savedSwitch = disableOptimiser();
        disableOptimiser() = true;
        table = new VariableTable();
        program = new Program(table.get());
    }
    void TearDown() override {
        disableOptimiser() = savedSwitch;
        clearTables();
    }
    static void clearTables() {
        ClockInfo::clear();
        VariableInfo::ordinary().clear();
        VariableInfo::meta().clear();
        ChannelInfo::clear();
    }

    // Runs the program from `start` on the state; the value HALT leaves.
    int32_t evaluate(int32_t start = 0, PublicState* on = nullptr) {
        ProgramExpression expression(program.get(), start);
        return expression.evaluate(on == nullptr ? &state : on);
    }

    // Runs and expects a run-time error with that message at [at, at + 1).
    void expectError(const std::string& message, uint32_t at, int32_t start = 0) {
        try {
            evaluate(start);
            ADD_FAILURE() << "no error, expected " << message;
        } catch (const CannotEvaluateExpression& e) {
            EXPECT_EQ(e.what(), message);
            EXPECT_EQ(e.getPosition(), QAMO::position_t(at, at + 1));
        }
    }

    base::Ref<VariableTable> table;
    base::Ref<Program> program;
    PlainState state;
    bool savedSwitch = false;
};

}  // namespace vmtest

#endif
