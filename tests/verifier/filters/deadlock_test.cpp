// The deadlock predicate: the deadlocked part of small zones, the split of
// states into deadlocked and live parts, and its use next to clock atoms in
// the query filter and in conjunctions.

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/verifier/filters/pipeline_fixture.h"
#include "verifier/filters/cdd_deadlock_expr.h"
#include "verifier/filters/not_deadlock_expr.h"
#include "verifier/filters/query_filter.h"
#include "verifier/model/and_expr.h"

namespace {

using namespace filtertest;

class Deadlock : public FilterTest {
  protected:
    void SetUp() override {
        FilterTest::SetUp();
        startDiagrams();
    }

    // Location A (invariant x <= invariant unless negative, committed or
    // not) with one edge guarded by x >= guard to B; B has no edges.
    base::Ref<System> network(int32_t guard, int32_t invariant, bool committed) {
        NetworkBuilder builder(2);
        Process* p = builder.process("P", 2);
        TCTLExpressionRef inv =
            invariant < 0 ? TCTLExpressionRef() : clocks({constraint(1, 0, invariant, false)});
        Location* a = builder.location(p, 0, "A", inv, committed);
        Location* b = builder.location(p, 1, "B");
        builder.edge(p, a, b, clocks({constraint(0, 1, -guard, false)}));
        return builder.finish();
    }
    // The initial state with x in [low, high] (high < 0: unbounded).
    static SymbolicState* state(System& system, int32_t low, int32_t high) {
        SymbolicState* s = system.getInitialState();
        s->delay();
        if (high >= 0) restrict(s, 1, 0, high);
        restrict(s, 0, 1, -low);
        return s;
    }
};

TEST_F(Deadlock, DeadlockedPartsOfSmallZones) {
    struct Case {
        const char* what;
        int32_t guard, invariant;
        bool committed;
        int32_t low, high;
        // Bounds of x in each deadlocked part: (lower, upper).
        std::vector<std::pair<dbm_bound_t, dbm_bound_t>> parts;
    };
    const Case cases[] = {
        {"reachable by delay", 5, -1, false, 0, -1, {}},
        {"guard beyond the invariant", 5, 3, false, 0, 3, {{dbm_le(0), dbm_le(3)}}},
        {"committed: no delay", 5, -1, true, 0, 10, {{dbm_le(0), dbm_lt(5)}}},
        {"enabled now", 0, -1, true, 2, 4, {}},
    };
    for (const Case& k : cases) {
        base::Ref<System> system = network(k.guard, k.invariant, k.committed);
        TCTLExpressionRef deadlock(new CDDDeadlockExpr(system.get()));
        SymbolicState* s = state(*system, k.low, k.high);
        EXPECT_EQ(deadlock->evaluate(*s), !k.parts.empty()) << k.what;
        StateList list{s};
        deadlock->filter(list);
        ASSERT_EQ(list.size(), k.parts.size()) << k.what;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(entry(*list[i], 0, 1), k.parts[i].first) << k.what;
            EXPECT_EQ(entry(*list[i], 1, 0), k.parts[i].second) << k.what;
            SymbolicState::release(list[i]);
        }
    }
}

TEST_F(Deadlock, NegationSplitsOffTheLivePartAndSharesTheHelper) {
    base::Ref<System> system = network(5, -1, true);
    auto* deadlock = new CDDDeadlockExpr(system.get());
    TCTLExpressionRef held(deadlock);
    TCTLExpressionRef live = deadlock->negate();
    TCTLExpressionRef again = live->negate();
    ASSERT_NE(dynamic_cast<NotDeadlockExpr*>(live.get()), nullptr);
    auto* back = dynamic_cast<CDDDeadlockExpr*>(again.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getHelper(), deadlock->getHelper());

    std::ostringstream text;
    text << *held << "|" << *live;
    EXPECT_EQ(text.str(), "|not deadlock");
    EXPECT_FALSE(held->isConvex());
    EXPECT_FALSE(live->isDataOnly());

    // x in [2, 10], committed: deadlocked for x < 5, live for x >= 5. Both
    // formulas hold somewhere in the state.
    SymbolicState* s = state(*system, 2, 10);
    EXPECT_TRUE(held->evaluate(*s));
    EXPECT_TRUE(live->evaluate(*s));
    StateList list{s};
    live->filter(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(entry(*list[0], 0, 1), dbm_le(-5));
    EXPECT_EQ(entry(*list[0], 1, 0), dbm_le(10));  // never outside the zone
    SymbolicState::release(list[0]);

    // Entirely deadlocked: the negation fails.
    SymbolicState* stuck = state(*system, 0, 4);
    EXPECT_FALSE(live->evaluate(*stuck));
    SymbolicState::release(stuck);
}

TEST_F(Deadlock, QueryFilterLooksForDeadlocksInsideTheClockConstraints) {
    // Time may pass; the edge needs x <= 3, so every valuation with x > 3 is
    // deadlocked.
    NetworkBuilder builder(2);
    Process* p = builder.process("P", 2);
    Location* a = builder.location(p, 0, "A");
    Location* b = builder.location(p, 1, "B", clocks({constraint(1, 0, 100, false)}));
    builder.edge(p, a, b, clocks({constraint(1, 0, 3, false)}));
    base::Ref<System> system = builder.finish();
    struct Case {
        TCTLExpressionRef clockPart;
        std::vector<dbm_bound_t> lowerBounds;  // of x, per state passed
    };
    const Case cases[] = {
        {clocks({constraint(1, 0, 1, true)}), {}},             // x < 1
        {clocks({constraint(0, 1, -5, true)}), {dbm_lt(-5)}},  // x > 5
    };
    for (const Case& k : cases) {
        TCTLExpressionRef formula(
            new AndExpr(TCTLExpressionRef(new CDDDeadlockExpr(system.get())), k.clockPart));
        StateRecorder out;
        QueryFilter query;
        query.connect(&out);
        query.setProperty(pipeline::KEY_EXPRESSION, formula.get());
        query.put(state(*system, 0, -1));
        ASSERT_EQ(out.states.size(), k.lowerBounds.size());
        for (size_t i = 0; i < out.states.size(); ++i) {
            EXPECT_EQ(entry(*out.states[i], 0, 1), k.lowerBounds[i]);
        }
    }
}

TEST_F(Deadlock, IsDecidedOnTheWholeStateBeforeClockAtomsCutIt) {
    // A (x <= 3) with an edge guarded x >= guard. With guard 3 every
    // valuation reaches the edge by a delay, also from x < 1, where a zone
    // cut at x < 1 would look deadlocked; with guard 5 all of A is.
    struct Case {
        const char* what;
        int32_t guard;
        bool negated;     // not deadlock
        bool clockFirst;  // x < 1 as the first operand
        size_t parts;     // each x in [0, 1)
    };
    const Case cases[] = {
        {"deadlock && x < 1, none", 3, false, false, 0},
        {"x < 1 && deadlock, none", 3, false, true, 0},
        {"not deadlock && x < 1, all", 3, true, false, 1},
        {"x < 1 && not deadlock, all", 3, true, true, 1},
        {"x < 1 && deadlock, all", 5, false, true, 1},
        {"x < 1 && not deadlock, none", 5, true, true, 0},
    };
    for (const Case& k : cases) {
        base::Ref<System> system = network(k.guard, 3, false);
        TCTLExpressionRef deadlock(new CDDDeadlockExpr(system.get()));
        if (k.negated) deadlock = deadlock->negate();
        TCTLExpressionRef below = clocks({constraint(1, 0, 1, true)});
        TCTLExpressionRef formula(k.clockFirst ? new AndExpr(below, deadlock)
                                               : new AndExpr(deadlock, below));
        // Through the query filter, and through the formula's own filter.
        StateRecorder out;
        QueryFilter query;
        query.connect(&out);
        query.setProperty(pipeline::KEY_EXPRESSION, formula.get());
        query.put(state(*system, 0, 3));
        StateList list{state(*system, 0, 3)};
        formula->filter(list);
        for (const StateList* parts : {&out.states, &list}) {
            ASSERT_EQ(parts->size(), k.parts) << k.what;
            for (SymbolicState* part : *parts) {
                EXPECT_EQ(entry(*part, 0, 1), dbm_le(0)) << k.what;
                EXPECT_EQ(entry(*part, 1, 0), dbm_lt(1)) << k.what;
            }
        }
        for (SymbolicState* part : list) SymbolicState::release(part);
    }
}

}  // namespace
