// The cells of the variable table: reading and writing their storage with
// range checks, their layout rows, and the table's own operations.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/verifier/compiler/vm_fixture.h"
#include "verifier/compiler/constant_variable.h"
#include "verifier/model/bug.h"
#include "verifier/model/location.h"

namespace {

// Exercises the cells that a VariableTable hands out, on a state made of plain vectors, so that a
// write through a cell can be read back directly from the state. The base SetUp must run first: it
// empties the shared tables, creates the variable table and adds the reference clock, which makes
// x clock 1. Then one ordinary variable and one meta variable are registered, and the state gets
// one slot for each.
class Cells : public vmtest::VmTest {
  protected:
    void SetUp() override {
        VmTest::SetUp();
        ClockInfo::add("x");
        VariableInfo::ordinary().add("a", 0, 10, 3);
        VariableInfo::meta().add("m", -1, 5, 2);
        state.variables = {0};
        state.meta = {0};
    }
    Location plain{0, 0, 0, "P.L0", false, false};
    Location both{1, 0, 1, "P.L1", true, true};
    Location committed{2, 1, 0, "Q.C", true, false};
};

TEST_F(Cells, LayoutRowsOfEveryKind) {
    table->addConstant(7);
    table->addClock(1);
    table->addVariable(0);
    table->addMeta(0);
    table->addConstant(-3);
    table->addLocation(0, &plain);
    // This location has both flags set and prints as urgent, while the next has only the first and
    // prints as committed, so urgent takes precedence in the row.
    table->addLocation(0, &both);
    table->addLocation(1, &committed);
    table->addStatic("s", 0, 9);
    std::ostringstream out;
    table->print(out);
    EXPECT_EQ(out.str(),
              "0:const:7\n"
              "1:clock:1:x\n"
              "2:var:0:10:3:0:a\n"
              "3:meta:-1:5:2:0:m\n"
              "4:const:-3\n"
              "5:location::P.L0\n"
              "6:location:urgent:P.L1\n"
              "7:location:committed:Q.C\n"
              "8:static:0:9:s\n");
    std::ostringstream names;
    table->printNames(names, {1, 2, 8});
    // A space follows each name, the last one included.
    EXPECT_EQ(names.str(), "x a s ");
}

TEST_F(Cells, WritesAreRangeCheckedAndRefusalsChangeNothing) {
    Variable* a = table->addVariable(0);
    Variable* m = table->addMeta(0);
    Variable* s = table->addStatic("s", -2, 2);
    struct Case {
        Variable* cell;
        int32_t value;
        bool taken;
    } cases[] = {{a, 0, true}, {a, 10, true}, {a, 11, false}, {a, -1, false}, {m, -1, true},
                 {m, 5, true}, {m, 6, false}, {s, -2, true},  {s, 3, false}};
    // The cases build on each other: a holds 10 from the case before when 11 is refused, so it
    // must still read 10 afterwards.
    for (const Case& c : cases) {
        const int32_t before = c.cell->evaluate(&state);
        EXPECT_EQ(c.cell->setValue(&state, c.value), c.taken) << c.cell->getName() << c.value;
        EXPECT_EQ(c.cell->evaluate(&state), c.taken ? c.value : before);
    }
    ASSERT_TRUE(a->setValue(&state, 10));
    // The sum is checked, not the step: 10 + 1 leaves the range 0 to 10 and is refused, while 10 -
    // 4 gives 6.
    EXPECT_FALSE(a->increment(&state, 1));
    EXPECT_EQ(state.variables[0], 10);
    EXPECT_TRUE(a->increment(&state, -4));
    EXPECT_EQ(state.variables[0], 6);
    EXPECT_EQ(s->getName(), "s");
    EXPECT_EQ(a->getName(), "a");
}

TEST_F(Cells, ClocksAreWrittenThroughTheZoneWithinTheBoundLimit) {
    Variable* x = table->addClock(1);
    Variable* reference = table->addClock(0);
    // A clock cell evaluates to its clock's index and not to a time, so it needs no state and a
    // null one will do.
    EXPECT_EQ(x->evaluate(nullptr), 1);
    EXPECT_TRUE(x->isStateIndependent());
    EXPECT_TRUE(x->setValue(&state, 0));
    EXPECT_TRUE(x->setValue(&state, (1 << 28) - 1));
    EXPECT_FALSE(x->setValue(&state, -1));
    // The largest value taken is 2^28 - 1, or 268435455; one more is refused.
    EXPECT_FALSE(x->setValue(&state, 1 << 28));
    EXPECT_TRUE(reference->setValue(&state, 0));
    EXPECT_FALSE(reference->setValue(&state, 1));
    // Only the two accepted writes to x were recorded. Setting the reference clock to 0 succeeds
    // without an assignment, and refused writes leave no entry.
    EXPECT_EQ(state.assignments,
              (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, (1 << 28) - 1}}));
    EXPECT_EQ(x->getName(), "x");
}

TEST_F(Cells, LocationsTestTheProcessesCurrentLocation) {
    Variable* l0 = table->addLocation(0, &plain);
    state.locations = {&plain, &committed};
    EXPECT_EQ(l0->evaluate(&state), 1);
    // Only process 0 has moved; the cell asks about that process alone, so its value drops from 1
    // to 0.
    state.locations = {&both, &committed};
    EXPECT_EQ(l0->evaluate(&state), 0);
    EXPECT_FALSE(l0->isStateIndependent());
    EXPECT_THROW(l0->setValue(&state, 1), Bug);
}

TEST_F(Cells, UnsupportedOperationsAreBugs) {
    // Overrides nothing, so a call reaches the base class's own evaluate, which throws.
    struct Bare : Variable {};
    base::Ref<Variable> bare(new Bare());
    try {
        bare->evaluate(&state);
        FAIL();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Variable::evaluate() should never be called.");
    }
    try {
        table->addConstant(1)->setValue(&state, 1);
        FAIL();
    } catch (const Bug& e) {
        EXPECT_STREQ(e.what(), "Variable::setValue() should never be called.");
    }
}

TEST_F(Cells, TruncationReleasesAndIndexSetsPickTheirKind) {
    table->addConstant(1);
    table->addClock(1);
    table->addVariable(0);
    table->addLocation(0, &plain);
    table->addStatic("s", 0, 1);
    table->addMeta(0);
    base::Ref<Variable> kept(table->at(4));
    // One reference is held by the table and one by kept.
    EXPECT_EQ(kept->getReferenceCount(), 2);

    const std::set<int32_t> all{0, 1, 2, 3, 4, 5};
    // The results are the numbers within each kind, not cell indices: cell 2 yields variable 0,
    // and cell 1 yields clock 1.
    EXPECT_EQ(table->variableIndices(all), std::set<int32_t>{0});
    EXPECT_EQ(table->clockIndices(all), std::set<int32_t>{1});

    table->truncate(table->size());
    EXPECT_EQ(table->size(), 6u);
    // Cells 0 to 3 stay; 4 and 5 are released, so the static cell lives on through kept alone, and
    // the next cell added takes index 4 again.
    table->truncate(4);
    EXPECT_EQ(table->size(), 4u);
    EXPECT_EQ(kept->getReferenceCount(), 1);
    EXPECT_EQ(table->addConstant(9)->getIndex(), 4);
}

}  // namespace
