// Rebuilding the states of a trace from its transitions.

#include <gtest/gtest.h>

#include <list>

#include "server/trace_rebuild.h"
#include "tests/server/test_checker.h"
#include "verifier/model/clock_expr.h"
#include "verifier/model/constant.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/tctl_expression_adaptor.h"
#include "verifier/storage/null_trace.h"
#include "verifier/storage/one_step_trace.h"

namespace {

const char* const kModel =
    "clock x;\n"
    "process P() { state A { x <= 4 }, B; init A; trans A -> B { guard x > 2; }; }\n"
    "system P;\n";

TCTLExpressionRef constantFormula(int32_t value) {
    return TCTLExpressionRef(new TCTLExpressionAdaptor(ExpressionRef(new Constant(value))));
}

struct Initial {
    SymbolicState* state;
    ~Initial() { SymbolicState::release(state); }
};

TEST(TraceRebuild, AnEmptyTraceGivesTheDelayedInitialStateAlone) {
    Checked checked(kModel, CheckerOptions{});
    System& system = *checked.checker->getSystem();
    Initial initial{system.getInitialState()};
    NullTrace trace;
    std::list<PathRef> candidates;
    collectCandidates(checked.checker->getConfiguration(), initial.state, trace, candidates);
    ASSERT_EQ(candidates.size(), 1u);
    Path* only = candidates.front().get();
    EXPECT_EQ(Path::first(only), only);
    EXPECT_EQ(only->getSuccessor(), nullptr);
    EXPECT_TRUE(only->getEdges().isEmpty());
    EXPECT_NE(only->getState(), initial.state);
    // Delayed up to the invariant x <= 4: entry (1, 0) holds x - 0 <= 4.
    EXPECT_EQ(region::matrix(only->getState()->zone)[2], (4 << 1) | 1);
}

TEST(TraceRebuild, ReplaysEachStepAndChoosesByTheFormula) {
    Checked checked(kModel, CheckerOptions{});
    System& system = *checked.checker->getSystem();
    Initial initial{system.getInitialState()};
    Edge* edge = system.processes[0]->edges[0].get();
    Edge* step[] = {edge, nullptr};
    OneStepTrace trace(ConstEdgeArray::intern(step));

    PathRef path = rebuildPath(checked.checker->getConfiguration(), initial.state, trace,
                               constantFormula(1).get());
    ASSERT_TRUE(path);
    EXPECT_EQ(path->getState()->getLocation(0)->name, "B");
    Path* first = Path::first(path.get());
    EXPECT_EQ(first->getSuccessor(), path.get());
    EXPECT_EQ(first->getState()->getLocation(0)->name, "A");
    EXPECT_EQ(path->getEdges()[0], edge);

    // No final state satisfies false; without a formula the path is taken.
    EXPECT_FALSE(rebuildPath(checked.checker->getConfiguration(), initial.state, trace,
                             constantFormula(0).get()));
    EXPECT_TRUE(rebuildPath(checked.checker->getConfiguration(), initial.state, trace, nullptr));
}

TEST(TraceRebuild, DelaysLeadBackFromTheLastValuation) {
    Checked checked(kModel, CheckerOptions{});
    System& system = *checked.checker->getSystem();
    Initial initial{system.getInitialState()};
    Edge* step[] = {system.processes[0]->edges[0].get(), nullptr};
    OneStepTrace trace(ConstEdgeArray::intern(step));
    PathRef path = rebuildPath(checked.checker->getConfiguration(), initial.state, trace, nullptr);
    ASSERT_TRUE(path);
    // In B, x > 2: at x = 3.5 B was entered 1.0 before (half a unit inside the
    // strict bound), at x = 2.5, which A reached after 2.5.
    std::vector<float> valuation{0.0f, 3.5f};
    Path::computeDelays(path.get(), valuation);
    EXPECT_DOUBLE_EQ(path->getDelay(), 1.0);
    EXPECT_DOUBLE_EQ(path->getPredecessor()->getDelay(), 2.5);
    EXPECT_FLOAT_EQ(valuation[1], 0.0f);
}

TEST(TraceRebuild, AStepThatCannotBeTakenLeavesNoCandidateAndDoesNotReplay) {
    Checked checked(
        "clock x;\n"
        "process P() { state A { x <= 1 }, B; init A; trans A -> B { guard x > 2; }; }\n"
        "system P;\n",
        CheckerOptions{});
    System& system = *checked.checker->getSystem();
    Initial initial{system.getInitialState()};
    Edge* step[] = {system.processes[0]->edges[0].get(), nullptr};
    OneStepTrace trace(ConstEdgeArray::intern(step));
    EXPECT_FALSE(rebuildPath(checked.checker->getConfiguration(), initial.state, trace, nullptr));
    EXPECT_FALSE(replaysExactly(checked.checker->getConfiguration(), initial.state, trace,
                                constantFormula(1).get()));
}

// The exact replay takes each step among the transitions enabled in the
// state, as the search does: where Q's step, of higher priority, is enabled
// (x >= 2), P's step is blocked, so the committed C is entered with x < 2
// only. The trace printer's replay, through the successor and delay filters
// alone, enters C with every x.
TEST(TraceRebuild, AnExactReplayKeepsTheStepsThatPrioritiesBlock) {
    Checked checked(
        "clock x;\n"
        "process P() { state A, C; commit C; init A; trans A -> C { }; }\n"
        "process Q() { state A, B; init A; trans A -> B { guard x >= 2; }; }\n"
        "system P < Q;\n",
        CheckerOptions{});
    System& system = *checked.checker->getSystem();
    Initial initial{system.getInitialState()};
    Edge* step[] = {system.processes[0]->edges[0].get(), nullptr};
    OneStepTrace trace(ConstEdgeArray::intern(step));
    // x >= 2, as 0 - x <= -2, and x < 2.
    const TCTLExpressionRef late(new ClockExpr(ClockConstraint(
        ExpressionRef(new Constant(0)), ExpressionRef(new Constant(1)),
        ExpressionRef(new Constant(-2)), false, {0}, {1}, -2, -2)));
    const TCTLExpressionRef early(new ClockExpr(ClockConstraint(
        ExpressionRef(new Constant(1)), ExpressionRef(new Constant(0)),
        ExpressionRef(new Constant(2)), true, {1}, {0}, 2, 2)));
    const FilterConfiguration& registry = checked.checker->getConfiguration();
    EXPECT_TRUE(rebuildPath(registry, initial.state, trace, late.get()));
    EXPECT_FALSE(replaysExactly(registry, initial.state, trace, late.get()));
    EXPECT_TRUE(replaysExactly(registry, initial.state, trace, early.get()));
    // Q's own step is never blocked.
    Edge* higher[] = {system.processes[1]->edges[0].get(), nullptr};
    OneStepTrace other(ConstEdgeArray::intern(higher));
    EXPECT_TRUE(replaysExactly(registry, initial.state, other, constantFormula(1).get()));
}

}  // namespace
