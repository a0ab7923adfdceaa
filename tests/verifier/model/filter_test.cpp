// Filtering lists of states by formulas, splitting over disjunctions.

#include <gtest/gtest.h>

#include "dbm/unconstrained.h"
#include "tests/verifier/model/network_builder.h"
#include "verifier/model/and_expr.h"
#include "verifier/model/or_expr.h"
#include "verifier/model/region.h"

namespace {

using namespace testnet;

// Fails on states whose variable a is 2, else yields a.
class FailsOnTwo : public Expression {
  public:
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override {
        const int32_t a = state->getVariables()[0];
        if (a == 2) throw CannotEvaluateExpression("Division by zero", 1, 2);
        return a;
    }
};

class Filtering : public VerifierTest {
  protected:
    void SetUp() override {
        VerifierTest::SetUp();
        ClockInfo::add("x");
        ClockInfo::add("y");
        VariableInfo::ordinary().add("a", 0, 9, 0);
        NetworkBuilder builder(1);
        builder.location(builder.process("P", 1), 0, "L");
        system = builder.finish();
    }

    void TearDown() override {
        for (SymbolicState* state : list) SymbolicState::release(state);
        list.clear();
        system = nullptr;
        VerifierTest::TearDown();
    }

    // Unconstrained zone, optionally x <= xMax; a = value.
    SymbolicState* add(int32_t traceId, int32_t value = 0, int32_t xMax = -1) {
        SymbolicState* state = SymbolicState::allocate(*system);
        state->setLocation(0, system->processes[0]->locations[0]);
        dbm_init_unconstrained(state->zone + 1, 3);
        if (xMax >= 0) region::constrain(state->zone, 1, 0, xMax, false);
        state->getVariables()[0] = value;
        state->traceId = traceId;
        list.push_back(state);
        return state;
    }

    // Every valuation of the list's states, as "x - y upper bound" codes.
    std::vector<dbm_bound_t> column(uint32_t i, uint32_t j) const {
        std::vector<dbm_bound_t> bounds;
        for (SymbolicState* state : list) bounds.push_back(entry(*state, i, j));
        return bounds;
    }

    base::Ref<System> system;
    StateList list;
};

TEST_F(Filtering, DataConditionsKeepSatisfyingStatesInOrder) {
    SymbolicState* s1 = add(0, 1);
    add(0, 0);
    SymbolicState* s3 = add(0, 3);
    data(ExpressionRef(new VariableValue(0)))->filter(list);
    EXPECT_EQ(list, (StateList{s1, s3}));
    EXPECT_EQ(system->freeStateCount(), 1u);

    StateList empty;
    data(constant(0))->filter(empty);
    EXPECT_TRUE(empty.empty());
}

TEST_F(Filtering, DisjunctionSplitsAStateIntoItsDisjointParts) {
    // x - y < 3 or y - x < -5
    add(7);
    TCTLExpressionRef formula(
        new OrExpr(clocks({constraint(1, 2, 3, true)}), clocks({constraint(2, 1, -5, true)})));
    formula->filter(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(column(1, 2), (std::vector<dbm_bound_t>{dbm_lt(3), dbm_infinity}));
    EXPECT_EQ(column(2, 1), (std::vector<dbm_bound_t>{dbm_infinity, dbm_lt(-5)}));
    EXPECT_EQ(list[0]->traceId, 7);
    EXPECT_EQ(list[1]->traceId, 7);
}

TEST_F(Filtering, IncludedPartsOfTheSameOriginAreDropped) {
    struct Case {
        int32_t first, second;  // x < first or x < second
        dbm_bound_t kept;
        bool keptIsTheCopy;
    };
    const Case cases[] = {
        {5, 3, dbm_lt(5), false},  // second part inside the first: the first stays
        {3, 5, dbm_lt(5), true},   // first part inside the second
        {3, 3, dbm_lt(3), true},   // equal: the second disjunct's part stays
    };
    for (const Case& k : cases) {
        SymbolicState* original = add(1);
        TCTLExpressionRef formula(new OrExpr(clocks({constraint(1, 0, k.first, true)}),
                                             clocks({constraint(1, 0, k.second, true)})));
        formula->filter(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(entry(*list[0], 1, 0), k.kept);
        EXPECT_EQ(list[0] != original, k.keptIsTheCopy);
        TearDown();
        SetUp();
    }
}

TEST_F(Filtering, PartsOfDifferentOriginAreNeverCompared) {
    SymbolicState* wide = add(1, 0, 10);
    SymbolicState* narrow = add(2, 0, 1);
    // x < 5 or x < 3: the copy of narrow (x <= 1) lies inside wide's first
    // part, but only narrow's own first part may drop it.
    TCTLExpressionRef formula(
        new OrExpr(clocks({constraint(1, 0, 5, true)}), clocks({constraint(1, 0, 3, true)})));
    formula->filter(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], wide);
    EXPECT_NE(list[1], narrow);  // equal parts: narrow's copy remains
    EXPECT_EQ(list[1]->traceId, 2);
    EXPECT_EQ(entry(*list[1], 1, 0), dbm_le(1));
}

TEST_F(Filtering, ConjunctionFiltersByEachOperandInTurn) {
    add(0, 1);
    add(0, 0);
    TCTLExpressionRef formula(new AndExpr(data(ExpressionRef(new VariableValue(0))),
                                          clocks({constraint(1, 0, 4, false)})));
    formula->filter(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->getVariables()[0], 1);
    EXPECT_EQ(entry(*list[0], 1, 0), dbm_le(4));

    // Nothing satisfies x < 0: released and removed.
    clocks({constraint(1, 0, 0, true)})->filter(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(system->freeStateCount(), 2u);
}

TEST_F(Filtering, EvaluationErrorsLeaveTheUnfilteredRestAndReleaseCopies) {
    add(0, 0);
    SymbolicState* one = add(0, 1);
    SymbolicState* two = add(0, 2);
    SymbolicState* three = add(0, 3);
    TCTLExpressionRef failing = data(ExpressionRef(new FailsOnTwo()));
    EXPECT_THROW(failing->filter(list), CannotEvaluateExpression);
    EXPECT_EQ(list, (StateList{one, two, three}));
    EXPECT_EQ(system->freeStateCount(), 1u);

    TCTLExpressionRef split(new OrExpr(data(constant(1)), failing));
    EXPECT_THROW(split->filter(list), CannotEvaluateExpression);
    EXPECT_EQ(list, (StateList{one, two, three}));
    EXPECT_EQ(system->freeStateCount(), 3u);  // the three copies, one in the old block
}

}  // namespace
