// State formulas: evaluation on states and regions, negation, structure.

#include <gtest/gtest.h>

#include <sstream>

#include "dbm/constrain.h"
#include "dbm/unconstrained.h"
#include "tests/verifier/model/network_builder.h"
#include "verifier/model/and_expr.h"
#include "verifier/model/bound_value_check.h"
#include "verifier/model/bug.h"
#include "verifier/model/make_and.h"
#include "verifier/model/not_expression.h"
#include "verifier/model/or_expr.h"
#include "verifier/model/product.h"
#include "verifier/model/region.h"
#include "verifier/model/tctl_visitor.h"

namespace {

using namespace testnet;

// Renders a formula as text, so that tests can compare its nesting. Clock formulas print as
// "clock" and data formulas as "expr", without their constants.
std::string text(const TCTLExpression& formula) {
    std::ostringstream out;
    formula.print(out);
    return out.str();
}

class Formulas : public VerifierTest {
  protected:
    void SetUp() override {
        VerifierTest::SetUp();
        // Zones index the reference clock as 0, so x is clock 1 and y is clock 2 in the
        // constraints below, and the matrices have dimension 3.
        ClockInfo::add("x");
        ClockInfo::add("y");
        VariableInfo::ordinary().add("a", 0, 10, 0);
        NetworkBuilder builder(1);
        Process* p = builder.process("P", 1);
        builder.location(p, 0, "L");
        system = builder.finish();
    }

    // All valuations with non-negative clocks, a = value.
    StatePtr freshState(int32_t value = 0) {
        StatePtr state(SymbolicState::allocate(*system));
        state->setLocation(0, system->processes[0]->locations[0]);
        // The matrix starts one element into the zone, so entry (i, j) lies at 1 + i * 3 + j.
        dbm_init_unconstrained(state->zone + 1, 3);
        state->getVariables()[0] = value;
        state->traceId = -1;
        return state;
    }

    base::Ref<System> system;
};

TEST_F(Formulas, ClockExprRestrictsTheZoneAndEmptiesItOnContradiction) {
    StatePtr state = freshState();
    // The arguments read i, j, c, strict for xi - xj <= c, or < c when strict: here x <= 5 and y -
    // x < 2.
    TCTLExpressionRef formula = clocks({constraint(1, 0, 5, false), constraint(2, 1, 2, true)});
    EXPECT_TRUE(formula->evaluate(*state));
    EXPECT_EQ(entry(*state, 1, 0), dbm_le(5));
    EXPECT_EQ(entry(*state, 2, 1), dbm_lt(2));
    // Neither constraint bounds y directly. Closure adds y - x < 2 to x <= 5, and the sum 7 is
    // strict because one of its parts is.
    EXPECT_EQ(entry(*state, 2, 0), dbm_lt(7));  // closed

    // 0 - x <= -6 means x >= 6. The state still carries x <= 5 from the first formula, since
    // evaluation narrows the zone in place, so nothing is left.
    EXPECT_FALSE(clocks({constraint(0, 1, -6, false)})->evaluate(*state));
    EXPECT_TRUE(region::isEmpty(state->zone));
}

TEST_F(Formulas, ConstrainRegionAppliesStrictLowerBoundsNonStrictly) {
    StatePtr state = freshState();
    // 0 - x < -2 means x > 2. The region gets the weaker x >= 2, while evaluating the same formula
    // on the state keeps the bound strict.
    TCTLExpressionRef formula = clocks({constraint(0, 1, -2, true)});
    int32_t* r = region::allocate(3, true);
    EXPECT_TRUE(static_cast<ClockExpr&>(*formula).constrainRegion(*state, r));
    // Row 0, column 1, after the one element that precedes the matrix.
    EXPECT_EQ(r[1 + 1], dbm_le(-2));
    region::destroy(r);
    EXPECT_TRUE(formula->evaluate(*state));
    EXPECT_EQ(entry(*state, 0, 1), dbm_lt(-2));
}

TEST_F(Formulas, OutOfRangeClockIndexOrConstantIsAnEvaluationError) {
    // With three clocks the valid indexes are 0 to 2, so 3 and -1 fall just outside on either
    // side. The constants 2^28 and -2^28 are one past the largest magnitude allowed for this
    // dimension, 2^28 - 1.
    const ClockConstraint cases[] = {
        ClockConstraint(constant(3), constant(0), constant(1), false, {}, {}, 1, 1, {5, 9}),
        ClockConstraint(constant(1), constant(-1), constant(1), false, {}, {}, 1, 1, {5, 9}),
        ClockConstraint(constant(1), constant(0), constant(1 << 28), false, {}, {}, 0, 0, {5, 9}),
        ClockConstraint(constant(0), constant(1), constant(-(1 << 28)), true, {}, {}, 0, 0, {5, 9}),
    };
    for (const ClockConstraint& c : cases) {
        // Each case gets its own state, so the check for an untouched zone can't be affected by an
        // earlier case.
        StatePtr state = freshState();
        ClockExpr formula(c);
        try {
            formula.evaluate(*state);
            ADD_FAILURE() << "evaluated";
        } catch (const CannotEvaluateExpression& e) {
            EXPECT_EQ(e.getPosition(), QAMO::position_t(5, 9));
        }
        int32_t* r = region::allocate(3, true);
        EXPECT_THROW(formula.constrainRegion(*state, r), CannotEvaluateExpression);
        region::destroy(r);
        EXPECT_EQ(entry(*state, 1, 0), dbm_infinity);  // untouched
    }
}

// In the checking build a bound outside the values the stored-value analysis
// gave it stops the process, naming the bound's place in the model text; a
// negated constraint checks the negation of its bound. A client's state is
// not checked.
TEST_F(Formulas, ABoundOutsideItsAnalysedValuesStopsTheProcess) {
#ifndef TESSEL_CHECK_BOUND_VALUES
    GTEST_SKIP() << "the check is compiled out in this build";
#else
    // This style runs the test binary again for each death test instead of continuing in a bare
    // fork, so the statements before it are executed again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto values = std::make_shared<const ValueSet>(ValueSet::of({{3, 3}, {5, 7}}));
    // x <= bound, or with `negated` x >= -bound written as 0 - x <= bound.
    auto evaluate = [&](int32_t bound, bool negated) {
        StatePtr state = freshState();
        ClockExpr formula(ClockConstraint(constant(negated ? 0 : 1), constant(negated ? 1 : 0),
                                          constant(bound), false, {}, {}, values, negated,
                                          {40, 45}));
        formula.evaluate(*state);
    };
    evaluate(6, false);
    // x >= 3 is held as 0 - x <= -3. The check negates the bound first and finds 3 among the
    // values, although -3 is not there.
    evaluate(-3, true);
    EXPECT_DEATH(evaluate(4, false),
                 "clock bound evaluated at model text position 40-45 is 4, not one of "
                 "its values \\(3, 5..7\\)");
    // The message gives the negated bound, 8, as that is what is compared with the values.
    EXPECT_DEATH(evaluate(-8, true), "position 40-45 is 8,");
    {
        // The check is off for as long as this object lives. The same bound, 4, passes inside the
        // block and stops the process again after it.
        const bound_values::ClientStates clientState;
        evaluate(4, false);
    }
    EXPECT_DEATH(evaluate(4, false), "position 40-45 is 4,");
#endif
}

TEST_F(Formulas, NegatedClockConstraintSwapsClocksAndRange) {
    // Negating x - 0 <= 5 gives 0 - x < -5: the clocks swap, the bound changes sign and strictness
    // flips. The range 3..5 becomes -5..-3, its ends trading places.
    ClockConstraint c(constant(1), constant(0), constant(5), false, {1}, {0}, 3, 5);
    ClockConstraint n = c.negate();
    // The index expressions are shared with the original constraint, not copied.
    EXPECT_EQ(n.i.get(), c.j.get());
    EXPECT_EQ(n.j.get(), c.i.get());
    EXPECT_TRUE(n.strict);
    EXPECT_EQ(n.possibleI, std::set<int32_t>{0});
    EXPECT_EQ(n.possibleJ, std::set<int32_t>{1});
    EXPECT_EQ(n.lower(), -5);
    EXPECT_EQ(n.upper(), -3);
    EXPECT_EQ(n.bound->evaluate(nullptr), -5);

    // Three constraints negate into ((not c0 or not c1) or not c2).
    TCTLExpressionRef three = clocks(
        {constraint(1, 0, 1, false), constraint(2, 0, 2, false), constraint(1, 2, 3, false)});
    TCTLExpressionRef negated = three->negate();
    EXPECT_EQ(text(*negated), "((clock or clock) or clock)");
}

TEST_F(Formulas, NegationOfJunctionsAndAdaptors) {
    TCTLExpressionRef c1 = clocks({constraint(1, 0, 1, false)});
    TCTLExpressionRef c2 = clocks({constraint(2, 0, 2, false)});
    TCTLExpressionRef notAnd = TCTLExpressionRef(new AndExpr(c1, c2))->negate();
    ASSERT_NE(dynamic_cast<OrExpr*>(notAnd.get()), nullptr);
    EXPECT_EQ(text(*notAnd), "(clock or clock)");

    // Negating each side leaves one constraint apiece, and the conjunction of two clock formulas
    // is merged into a single ClockExpr instead of an AndExpr.
    TCTLExpressionRef notOr = TCTLExpressionRef(new OrExpr(c1, c2))->negate();
    auto* joined = dynamic_cast<ClockExpr*>(notOr.get());
    ASSERT_NE(joined, nullptr);
    ASSERT_EQ(joined->getConstraints().size(), 2u);
    EXPECT_EQ(joined->getConstraints()[0].bound->evaluate(nullptr), -1);
    EXPECT_EQ(joined->getConstraints()[1].bound->evaluate(nullptr), -2);

    // Double negation isn't cancelled: the operand becomes not (not 7), which evaluates 7 to 0 to
    // 1, so the formula still holds.
    TCTLExpressionRef twice = data(constant(7))->negate()->negate();
    auto* adaptor = dynamic_cast<TCTLExpressionAdaptor*>(twice.get());
    ASSERT_NE(adaptor, nullptr);
    auto* outer = dynamic_cast<NotExpression*>(adaptor->getExpression());
    ASSERT_NE(outer, nullptr);
    EXPECT_NE(dynamic_cast<NotExpression*>(outer->getOperand()), nullptr);
    StatePtr state = freshState();
    EXPECT_TRUE(twice->evaluate(*state));
}

TEST_F(Formulas, MakeAndNeverChangesAFormulaSomeoneElseHolds) {
    TCTLExpressionRef shared = clocks({constraint(1, 0, 1, false)});
    TCTLExpressionRef kept = shared;  // a second holder
    // With a second holder, extending the formula in place would also change what `kept` sees, so
    // the result has to be a new object.
    TCTLExpressionRef joined = makeAnd(shared, clocks({constraint(2, 0, 2, false)}));
    EXPECT_NE(joined.get(), shared.get());
    EXPECT_EQ(static_cast<ClockExpr&>(*kept).getConstraints().size(), 1u);
    EXPECT_EQ(static_cast<ClockExpr&>(*joined).getConstraints().size(), 2u);

    // A formula nobody else holds is extended in place.
    ClockExpr* fresh = new ClockExpr(constraint(1, 0, 1, false));
    TCTLExpressionRef result =
        makeAnd(TCTLExpressionRef(fresh), clocks({constraint(2, 0, 2, false)}));
    EXPECT_EQ(result.get(), fresh);
    EXPECT_EQ(fresh->getConstraints().size(), 2u);

    // A data formula and a clock formula can't share one constraint list, so they are joined by an
    // AndExpr.
    EXPECT_NE(dynamic_cast<AndExpr*>(makeAnd(data(constant(1)), shared).get()), nullptr);
}

TEST_F(Formulas, ConvexityDataOnlyAndPrinting) {
    TCTLExpressionRef d = data(constant(1));
    TCTLExpressionRef c = clocks({constraint(1, 0, 1, false)});
    // The same operands in either order: a disjunction counts as convex with the data operand
    // first, but not with the clock operand first.
    OrExpr dataFirst(d, c);
    OrExpr clockFirst(c, d);
    EXPECT_TRUE(dataFirst.isConvex());
    EXPECT_FALSE(clockFirst.isConvex());
    EXPECT_FALSE(dataFirst.isDataOnly());
    EXPECT_TRUE(AndExpr(d, d).isDataOnly());
    EXPECT_EQ(text(dataFirst), "(expr or clock)");
    EXPECT_EQ(text(OrExpr(d, nullptr)), "(expr or (NULL))");
    EXPECT_EQ(text(AndExpr(c, d)), "(clock and expr)");
    EXPECT_TRUE(d->kindFlag());
    EXPECT_FALSE(c->kindFlag());
}

TEST_F(Formulas, OrEvaluatesOnlyConvexDisjunctions) {
    StatePtr state = freshState(0);
    TCTLExpressionRef a = data(ExpressionRef(new VariableValue(0)));
    TCTLExpressionRef c = clocks({constraint(1, 0, 3, false)});
    // Variable a is 0, so the data operand fails and the clock operand decides, narrowing the zone
    // to x <= 3.
    EXPECT_TRUE(OrExpr(a, c).evaluate(*state));
    EXPECT_EQ(entry(*state, 1, 0), dbm_le(3));
    // With the clock operand first the disjunction isn't convex, and evaluating it is reported as
    // a Bug, not as an evaluation error of the model.
    EXPECT_THROW(OrExpr(c, a).evaluate(*state), Bug);
}

TEST_F(Formulas, DisjunctsOfAConjunctionAreTheCrossProduct) {
    TCTLExpressionRef p = data(constant(1)), q = data(constant(2));
    TCTLExpressionRef r = data(constant(3)), s = data(constant(4));
    TCTLExpressionRef formula(
        new AndExpr(TCTLExpressionRef(new OrExpr(p, q)), TCTLExpressionRef(new OrExpr(r, s))));
    Disjuncts disjuncts;
    formula->collectDisjuncts(disjuncts);
    // (p or q) and (r or s) gives pr, ps, qr, qs: the left operand's disjuncts vary slowest, and
    // each conjunction lists its left part first. Comparing pointers also shows that the operands
    // are shared, not cloned.
    const std::vector<std::vector<TCTLExpression*>> expected = {
        {p.get(), r.get()}, {p.get(), s.get()}, {q.get(), r.get()}, {q.get(), s.get()}};
    ASSERT_EQ(disjuncts.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(disjuncts[k].size(), 2u);
        EXPECT_EQ(disjuncts[k][0].get(), expected[k][0]);
        EXPECT_EQ(disjuncts[k][1].get(), expected[k][1]);
    }
}

// Writes one character per visited node, so a walk reads as the formula in postfix form.
class FormulaRecorder : public TCTLVisitor {
  public:
    void visitClockExpr(ClockExpr*) override { seen += "c"; }
    void visitAndExpr(AndExpr*) override { seen += "&"; }
    void visitOrExpr(OrExpr*) override { seen += "|"; }
    void visitTCTLExpressionAdaptor(TCTLExpressionAdaptor*) override { seen += "d"; }
    std::string seen;
};

TEST_F(Formulas, VisitsOperandsFirst) {
    TCTLExpressionRef formula(new AndExpr(
        TCTLExpressionRef(new OrExpr(data(constant(1)), clocks({constraint(1, 0, 1, false)}))),
        data(constant(2))));
    FormulaRecorder visitor;
    formula->accept(visitor);
    // The disjunction's operands d and c come before its |, then the right-hand d, and the
    // conjunction last.
    EXPECT_EQ(visitor.seen, "dc|d&");
}

}  // namespace
