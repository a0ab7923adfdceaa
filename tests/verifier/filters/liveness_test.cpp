// The liveness and leads-to checkers on tiny networks with known answers:
// loops, deadlocks and time divergence as witnesses, cycles that no
// valuation can run around for ever, priorities, and the delay inside a
// formula that is not convex.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/verifier/filters/checker_fixture.h"
#include "verifier/filters/leads_to_checker.h"
#include "verifier/filters/liveness_checker.h"
#include "verifier/filters/reachability_filter.h"
#include "verifier/filters/restricted_delay_filter.h"
#include "verifier/model/and_expr.h"
#include "verifier/model/or_expr.h"

namespace {

using namespace filtertest;

class Liveness : public CheckerTest {
  protected:
    // E[] p from the initial state: the witnesses reported.
    std::vector<WitnessPair> check(System& system, const TCTLExpressionRef& p) {
        store = new MemoryTraceStore();
        NormalisationInfo info;
        p->accept(info);
        std::unique_ptr<LivenessChecker> checker(LivenessChecker::create(registry));
        setCommonProperties(*checker, &system, store.get(), &info, &spaceOptimisation);
        WitnessSink sink(checker.get());
        checker->connect(&sink);
        checker->setProperty(pipeline::KEY_EXPRESSION, p.get());
        const bool lu = false;
        checker->setProperty(pipeline::KEY_EXTRAPOLATE_LU, &lu);
        checker->initialise();
        SymbolicState* state = initial(system);
        checker->put(state);
        SymbolicState::release(state);
        checker->finish();
        return sink.witnesses;
    }
};

// One process with location A (invariant x <= bound unless negative) and,
// optionally, the loop x == bound, x := 0.
base::Ref<System> single(int32_t bound, bool loop) {
    NetworkBuilder builder(1);
    Process* p = builder.process("P", 1);
    Location* a = builder.location(
        p, 0, "A", bound < 0 ? TCTLExpressionRef() : clocks({constraint(1, 0, bound, false)}));
    if (loop) {
        builder
            .edge(p, a, a,
                  clocks({constraint(1, 0, bound, false), constraint(0, 1, -bound, false)}), 0,
                  ExpressionRef(new ResetClock(1, 0)))
            ->setClockSets({}, {1});
    }
    return builder.finish();
}

TEST_F(Liveness, WitnessesOfTinyNetworks) {
    const TCTLExpressionRef always = data(constant(1));
    struct Case {
        const char* what;
        int32_t bound;
        bool loop;
        TCTLExpressionRef p;
        std::vector<WitnessPair> witnesses;
    };
    const Case cases[] = {
        // Deadlocked and time-divergent, found in that order.
        {"nothing to do", -1, false, always, {{0, 0}, {0, 0}}},
        {"invariant, no edge", 5, false, always, {{0, 0}}},
        // The successor (id 1) meets the initial state (id 0) on the stack.
        {"loop", 5, true, always, {{0, 1}}},
        {"p fails at once", 5, true, data(constant(0)), {}},
    };
    for (const Case& k : cases) {
        base::Ref<System> system = single(k.bound, k.loop);
        EXPECT_EQ(check(*system, k.p), k.witnesses) << k.what;
    }
}

TEST_F(Liveness, ACycleNoValuationCanRunForEverIsNoLoop) {
    // A --(y := 0)--> B --(y >= 1)--> A inside x <= 3: every round takes a
    // time unit and x is never reset, so every run leaves x <= 3 (B lets
    // time pass): E[] x <= 3 does not hold. The first return to A meets the
    // initial state with intersecting zones, but is no loop.
    NetworkBuilder builder(2);
    Process* p = builder.process("P", 2);
    Location* a = builder.location(p, 0, "A");
    Location* b = builder.location(p, 1, "B");
    builder.edge(p, a, b, {}, 0, ExpressionRef(new ResetClock(2, 0)))->setClockSets({}, {2});
    builder.edge(p, b, a, clocks({constraint(0, 2, -1, false)}));
    base::Ref<System> system = builder.finish();
    EXPECT_TRUE(check(*system, clocks({constraint(1, 0, 3, false)})).empty());
    // With an invariant x <= 3 in B the run ends stuck there: a deadlock.
    b->setInvariant(clocks({constraint(1, 0, 3, false)}), "x <= 3");
    const std::vector<WitnessPair> witnesses = check(*system, clocks({constraint(1, 0, 3, false)}));
    ASSERT_FALSE(witnesses.empty());
    EXPECT_EQ(witnesses[0].first, witnesses[0].second);
}

TEST_F(Liveness, PrioritiesBlockTheLoop) {
    // P loops in A (x <= 1) at level 0; Q at level 1 may always leave S.
    for (bool priorities : {false, true}) {
        NetworkBuilder builder(3);
        Process* p = builder.process("P", 1);
        Process* q = builder.process("Q", 2);
        q->priority = 1;
        Location* a = builder.location(p, 0, "A", clocks({constraint(1, 0, 1, false)}));
        Location* s = builder.location(q, 0, "S");
        Location* gone = builder.location(q, 1, "Gone");
        builder
            .edge(p, a, a, clocks({constraint(0, 1, -1, false)}), 0,
                  ExpressionRef(new ResetClock(1, 0)))
            ->setClockSets({}, {1});
        builder.edge(q, s, gone);
        base::Ref<System> system = builder.finish();
        system->hasPriorities = priorities;
        const std::vector<WitnessPair> witnesses =
            check(*system, TCTLExpressionRef(new AndExpr(at(0, a), at(1, s))));
        if (priorities) {
            EXPECT_TRUE(witnesses.empty());
        } else {
            ASSERT_EQ(witnesses.size(), 1u);
            EXPECT_NE(witnesses[0].first, witnesses[0].second);
        }
    }
}

TEST_F(Liveness, DelayInsideADisjunctionChainsIntoTheOtherDisjunct) {
    NetworkBuilder builder(1);
    Process* p = builder.process("P", 1);
    builder.location(p, 0, "A");
    base::Ref<System> system = builder.finish();
    struct Case {
        TCTLExpressionRef p;
        // (lower, upper) bound of x of each state handed on.
        std::vector<std::pair<dbm_bound_t, dbm_bound_t>> parts;
    };
    // x <= 1, then 1 <= x <= 2 and so on up to 7 <= x <= 8, then x >= 8: a
    // delay chains through every window, each continuation passed on
    // before the one it came from (the chain's stack grows eight deep).
    TCTLExpressionRef windows = clocks({constraint(1, 0, 1, false)});
    std::vector<std::pair<dbm_bound_t, dbm_bound_t>> chained = {{dbm_le(-8), dbm_infinity}};
    for (int32_t k = 1; k < 8; ++k) {
        windows = TCTLExpressionRef(new OrExpr(
            windows, clocks({constraint(0, 1, -k, false), constraint(1, 0, k + 1, false)})));
    }
    windows = TCTLExpressionRef(new OrExpr(windows, clocks({constraint(0, 1, -8, false)})));
    for (int32_t k = 7; k >= 0; --k) chained.emplace_back(dbm_le(-k), dbm_le(k + 1));
    const Case cases[] = {
        {windows, chained},
        // x < 2 or x > 5: the second disjunct is out of reach.
        {TCTLExpressionRef(
             new OrExpr(clocks({constraint(1, 0, 2, true)}), clocks({constraint(0, 1, -5, true)}))),
         {{dbm_le(0), dbm_lt(2)}}},
        // x <= 3 or x >= 3: the chained part first.
        {TCTLExpressionRef(new OrExpr(clocks({constraint(1, 0, 3, false)}),
                                      clocks({constraint(0, 1, -3, false)}))),
         {{dbm_le(-3), dbm_infinity}, {dbm_le(0), dbm_le(3)}}},
        // x <= 3 or x > 3: a delay goes on from x = 3 straight into x > 3.
        {TCTLExpressionRef(new OrExpr(clocks({constraint(1, 0, 3, false)}),
                                      clocks({constraint(0, 1, -3, true)}))),
         {{dbm_lt(-3), dbm_infinity}, {dbm_le(0), dbm_le(3)}}},
        // x < 3 or x >= 3: the limit x = 3 of the first lies in the second.
        {TCTLExpressionRef(new OrExpr(clocks({constraint(1, 0, 3, true)}),
                                      clocks({constraint(0, 1, -3, false)}))),
         {{dbm_le(-3), dbm_infinity}, {dbm_le(0), dbm_lt(3)}}},
    };
    for (const Case& k : cases) {
        PairRecorder out(true);
        RestrictedDelayFilter delay;
        delay.connect(&out);
        delay.setProperty(pipeline::KEY_SYSTEM, system.get());
        delay.setProperty(pipeline::KEY_EXPRESSION, k.p.get());
        SuccessorPair item(system->getInitialState(), ConstEdgeArray::empty);
        EXPECT_TRUE(delay.put(&item));
        ASSERT_EQ(out.states.size(), k.parts.size());
        for (size_t i = 0; i < k.parts.size(); ++i) {
            EXPECT_EQ(entry(*out.states[i], 0, 1), k.parts[i].first) << i;
            EXPECT_EQ(entry(*out.states[i], 1, 0), k.parts[i].second) << i;
        }
    }
}

class LeadsTo : public CheckerTest {
  protected:
    std::vector<WitnessPair> check(System& system, const TCTLExpressionRef& p,
                                   const TCTLExpressionRef& q) {
        TCTLExpressionRef formula(new OrExpr(p, q));
        NormalisationInfo info;
        formula->accept(info);
        std::unique_ptr<ReachabilityFilter> reachability(ReachabilityFilter::create(registry));
        std::unique_ptr<LeadsToChecker> checker(
            LeadsToChecker::create(reachability.get(), registry));
        setCommonProperties(*checker, &system, store.get(), &info, &spaceOptimisation);
        WitnessSink sink(checker.get());
        checker->connect(&sink);
        checker->setProperty(pipeline::KEY_EXPRESSION, formula.get());
        checker->initialise();
        SymbolicState* state = initial(system);
        checker->put(state);
        SymbolicState::release(state);
        checker->finish();
        return sink.witnesses;
    }
};

TEST_F(LeadsTo, CounterExamplesOfTinyNetworks) {
    // A (x <= 2) --> B (x <= 4) --> C; C has no edge and no invariant, D is
    // never reached.
    NetworkBuilder builder(4);
    Process* p = builder.process("P", 4);
    Location* a = builder.location(p, 0, "A", clocks({constraint(1, 0, 2, false)}));
    Location* b = builder.location(p, 1, "B", clocks({constraint(1, 0, 4, false)}));
    Location* c = builder.location(p, 2, "C");
    Location* d = builder.location(p, 3, "D");
    builder.edge(p, a, b);
    builder.edge(p, b, c);
    base::Ref<System> system = builder.finish();
    struct Case {
        const char* what;
        TCTLExpressionRef p, q;
        bool holds;
    };
    const Case cases[] = {
        {"no p-state", at(0, d), at(0, a), true},
        {"q is p", at(0, b), at(0, b), true},
        {"A leads to C", at(0, a), at(0, c), true},
        {"C stays where B is not", at(0, c), at(0, b), false},
    };
    for (const Case& k : cases) {
        const std::vector<WitnessPair> witnesses = check(*system, k.p, k.q);
        EXPECT_EQ(witnesses.empty(), k.holds) << k.what;
        if (!witnesses.empty()) {
            EXPECT_EQ(witnesses[0].first, witnesses[0].second) << k.what;
        }
    }
}

}  // namespace

namespace {

TEST_F(Liveness, ATransitionIntoAViolatedInvariantDoesNotPreventADeadlock) {
    // A (x <= 5) --> B without guard. With B's invariant x <= 2 the edge
    // cannot be taken beyond x = 2, so a run can wait in A until it is stuck
    // at x = 5; without it every run leaves A.
    for (bool invariant : {true, false}) {
        NetworkBuilder builder(2);
        Process* p = builder.process("P", 2);
        Location* a = builder.location(p, 0, "A", clocks({constraint(1, 0, 5, false)}));
        builder.location(p, 1, "B",
                         invariant ? clocks({constraint(1, 0, 2, false)}) : TCTLExpressionRef());
        builder.edge(p, a, p->locations[1]);
        base::Ref<System> system = builder.finish();
        const std::vector<WitnessPair> expected =
            invariant ? std::vector<WitnessPair>{{0, 0}} : std::vector<WitnessPair>{};
        EXPECT_EQ(check(*system, at(0, a)), expected) << "invariant " << invariant;
    }
}

}  // namespace
