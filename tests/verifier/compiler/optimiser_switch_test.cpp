// Run with TESSEL_DISABLE_OPTIMISER present (and empty): the switch is read
// at start-up and the emitted code stays exactly as emitted.

#include <gtest/gtest.h>

#include "tests/verifier/compiler/vm_fixture.h"

namespace {

TEST(OptimiserSwitch, PresenceOfTheVariableKeepsTheCodeAsEmitted) {
    ASSERT_TRUE(disableOptimiser());
    base::Ref<VariableTable> table(new VariableTable());
    table->addConstant(42);
    base::Ref<Program> program(new Program(table.get()));
    vmtest::assemble(*program, {{Operation::PUSH, {2}},
                                {Operation::PUSH, {3}},
                                {Operation::PLUS},
                                {Operation::PUSH, {0}},
                                {Operation::LOAD},
                                {Operation::PLUS},
                                {Operation::HALT}});
    EXPECT_EQ(vmtest::words(*program), (std::vector<int32_t>{0, 2, 0, 3, 4, 0, 0, 1, 4, 33}));
    EXPECT_EQ(ProgramExpression(program.get(), 0).evaluate(nullptr), 47);
}

}  // namespace
