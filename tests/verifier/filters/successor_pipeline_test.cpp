// Turning transitions into successors: guards, updates, hooks, pruning and
// store flags (successor filter), copies (copy filter), delay and
// invariants (delay filter), and the query filter's split by a formula.
// A state that a stage forgets to release, or releases twice, shows up in
// the sanitizer build as a leak or a double free when the System goes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/verifier/filters/pipeline_fixture.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/query_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/successor_to_symbolic_state_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/or_expr.h"
#include "verifier/model/refused_assignment.h"

namespace {

using namespace filtertest;

// Declares v and then w ahead of each test, so v is variable 0 and w is variable 1 wherever a test
// indexes getVariables(). The upper limit of v is the largest int32_t because the pruning test
// uses v as a cost and needs that value.
class SuccessorPipeline : public FilterTest {
  protected:
    void SetUp() override {
        FilterTest::SetUp();
        VariableInfo::ordinary().add("v", -10, 2147483647, 0);
        VariableInfo::ordinary().add("w", 0, 100, 0);
    }
};

// Cost function for the pruning test. It is handed to the filter as an untyped pointer, so its
// signature must stay the one the filter calls it with.
int32_t costOfV(const SymbolicState* state) {
    return state->getVariables()[0];
}

TEST_F(SuccessorPipeline, GuardsTargetsHooksAndUpdatesInOrder) {
    const int32_t a = ChannelInfo::add(false, false, "a", 0);
    NetworkBuilder builder(4);
    Process* p = builder.process("P", 2);
    Process* q = builder.process("Q", 2);
    Location* p0 = builder.location(p, 0, "p0");
    Location* p1 = builder.location(p, 1, "p1");
    Location* q0 = builder.location(q, 0, "q0");
    Location* q1 = builder.location(q, 1, "q1");
    // Sender sets v := 1 and guards x >= 2; receiver sets w := v + ... as v
    // is read by a later update, the sender's update must run first.
    struct CopyVTimes : Expression {
        void accept(ExpressionVisitor&) override {}
        int32_t evaluate(PublicState* s) override {
            // The result shows which update ran first. After the sender's v := 1 this writes w =
            // 10; run before it, with v still 0, it would write 0, and after the hook's v := 7 it
            // would write 70.
            return s->getVariables()[1] = s->getVariables()[0] * 10;
        }
    };
    // The constraint reads 0 - x <= -2, which is x >= 2. Clock 0 is the constant zero, so the
    // order of the two indices decides between a lower and an upper bound.
    Edge* send = builder.edge(p, p0, p1, clocks({constraint(0, 1, -2, false)}), a,
                              ExpressionRef(new AssignVariable(0, constant(1))));
    // Here x - 0 <= 5, the upper bound. The negative channel number marks the receiving side of a.
    Edge* receive = builder.edge(q, q0, q1, clocks({constraint(1, 0, 5, false)}), -a,
                                 ExpressionRef(new CopyVTimes()));
    base::Ref<System> system = builder.finish();
    system->addAfterUpdate(ExpressionRef(new AssignVariable(0, constant(7))));

    PairRecorder out(true);
    SuccessorFilter filter;
    filter.setProperty(pipeline::KEY_SYSTEM, system.get());
    filter.connect(&out);
    SymbolicState* state = system->getInitialState();
    // The initial zone has x = 0, which fails x >= 2. Letting time pass first gives the sender's
    // guard something to keep.
    state->delay();
    // The sender stands before the receiver, and the updates run in this order. A null pointer
    // ends the list.
    Edge* edges[] = {send, receive, nullptr};
    SuccessorPair item(state, ConstEdgeArray(edges));
    EXPECT_TRUE(filter.put(&item));
    ASSERT_EQ(out.states.size(), 1u);
    SymbolicState* successor = out.states[0];
    EXPECT_EQ(successor->locations()[0], p1);
    EXPECT_EQ(successor->locations()[1], q1);
    EXPECT_EQ(successor->getVariables()[1], 10);  // sender's update first
    EXPECT_EQ(successor->getVariables()[0], 7);   // after-update hook last
    // Both guards are in the successor's zone: x >= 2 from the sender and x <= 5 from the
    // receiver, leaving 2 <= x <= 5.
    EXPECT_EQ(entry(*successor, 0, 1), dbm_le(-2));
    EXPECT_EQ(entry(*successor, 1, 0), dbm_le(5));
    EXPECT_EQ(successor->storeFlag, 1u);

    // A second guard that contradicts the first drops the successor.
    Edge* contradicting[] = {send, receive, nullptr};
    SymbolicState* narrow = system->getInitialState();  // x = 0: x >= 2 fails
    SuccessorPair refused(narrow, ConstEdgeArray(contradicting));
    // Read after the state was allocated, so that a single release by the filter shows as exactly
    // one more free state.
    const uint32_t free = system->freeStateCount();
    EXPECT_FALSE(filter.put(&refused));
    EXPECT_EQ(system->freeStateCount(), free + 1);
    // The one recorded state is still that of the first put(); the refused pair added none.
    EXPECT_EQ(out.states.size(), 1u);
}

// An assignment out of range that the update tells instead of raising is
// judged by the error policy: passed over, the successor is dropped and
// nothing is raised; otherwise, and without a policy, the error the store
// would raise leaves the call. Either way the state is released once and
// the updates after it do not run.
TEST_F(SuccessorPipeline, AToldAssignmentOutOfRangeIsPassedOverOrRaised) {
    struct Refusing : Expression {
        void accept(ExpressionVisitor&) override {}
        // Raises the same message and position that update() tells, so the two ways of reporting
        // the failure can be compared.
        int32_t evaluate(PublicState*) override {
            throw CannotEvaluateExpression("Assignment is out of range", 3, 8);
        }
        // Reports the failure by returning false with the reason filled in, instead of throwing.
        // The filter then has to ask the policy what to do.
        bool update(SymbolicState&, RefusedAssignment& refused) override {
            refused.message = "Assignment is out of range";
            refused.position = QAMO::position_t(3, 8);
            return false;
        }
    };
    // Gives a preset answer and counts the questions, so the test can tell a policy that was asked
    // from one that was not.
    struct Policy : EvaluationErrorPolicy {
        bool answer = false;
        int asked = 0;
        bool passOver() override {
            ++asked;
            return answer;
        }
    };
    const int32_t a = ChannelInfo::add(false, false, "a", 0);
    NetworkBuilder builder(4);
    Process* p = builder.process("P", 2);
    Process* q = builder.process("Q", 2);
    Location* p0 = builder.location(p, 0, "p0");
    Location* p1 = builder.location(p, 1, "p1");
    Location* q0 = builder.location(q, 0, "q0");
    Location* q1 = builder.location(q, 1, "q1");
    Edge* send = builder.edge(p, p0, p1, {}, a, ExpressionRef(new Refusing()));
    // Stands on the receiver's edge, after the refusing update of the sender. Its count must stay
    // 0, since a refused update ends the sequence.
    struct Counting : Expression {
        int runs = 0;
        void accept(ExpressionVisitor&) override {}
        int32_t evaluate(PublicState*) override { return ++runs; }
    };
    // The raw pointer is kept only to read the count. The ExpressionRef on the edge owns the
    // object, which therefore lives as long as that edge.
    auto* after = new Counting();
    Edge* receive = builder.edge(q, q0, q1, {}, -a, ExpressionRef(after));
    base::Ref<System> system = builder.finish();
    Edge* edges[] = {send, receive, nullptr};

    PairRecorder out(true);
    SuccessorFilter filter;
    filter.setProperty(pipeline::KEY_SYSTEM, system.get());
    filter.connect(&out);
    Policy policy;
    // 0 and 1: passed over, the policy given directly and as a property
    // (as a search hands it to every successor stage among its members);
    // 2: not passed over; 3: the policy taken back.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        policy.answer = k <= 1;
        if (k == 1) {
            // Clears the policy left by round 0 first, so that only the property can supply the
            // one asked in this round.
            filter.setErrorPolicy(nullptr);
            // The property is passed without its type, and an untyped pointer may only be cast
            // back to the type it was made from. Hence the cast to the base class before the type
            // is lost.
            filter.setProperty(pipeline::KEY_ERROR_POLICY,
                               static_cast<EvaluationErrorPolicy*>(&policy));
        } else if (k == 3) {
            filter.setProperty(pipeline::KEY_ERROR_POLICY, nullptr);
        } else {
            filter.setErrorPolicy(&policy);
        }
        // The count runs on over all rounds, so each round compares with its own starting value.
        const int asked = policy.asked;
        SuccessorPair item(system->getInitialState(), ConstEdgeArray(edges));
        const uint32_t free = system->freeStateCount();
        if (k <= 1) {
            EXPECT_FALSE(filter.put(&item));
        } else {
            // EXPECT_THROW could check the type only; catching by hand lets the test look at the
            // message and the position as well.
            try {
                filter.put(&item);
                ADD_FAILURE() << "nothing raised";
            } catch (const CannotEvaluateExpression& error) {
                EXPECT_STREQ(error.what(), "Assignment is out of range");
                EXPECT_EQ(error.getPosition().start, 3u);
                EXPECT_EQ(error.getPosition().end, 8u);
            }
        }
        // Rounds 0 to 2 ask exactly once. Round 3 has no policy to ask and raises at once.
        EXPECT_EQ(policy.asked, asked + (k == 3 ? 0 : 1));
        // Holds for both outcomes: the state is given back once whether put() returns false or the
        // error leaves it.
        EXPECT_EQ(system->freeStateCount(), free + 1);
        EXPECT_TRUE(out.states.empty());
        EXPECT_EQ(after->runs, 0);
    }
}

TEST_F(SuccessorPipeline, EndMarkerRunsTheHooksAndPruningUsesTheCopiedBound) {
    NetworkBuilder builder(1);
    Process* p = builder.process("P", 1);
    builder.location(p, 0, "A");
    base::Ref<System> system = builder.finish();
    // Sets w := 3 before the updates. The items below carry no edges, so a 3 in the successor can
    // only come from this hook.
    system->addBeforeUpdate(ExpressionRef(new AssignVariable(1, constant(3))));

    PairRecorder out(true);
    SuccessorFilter filter;
    filter.setProperty(pipeline::KEY_SYSTEM, system.get());
    // A function pointer does not convert to an untyped object pointer by itself, so the cast has
    // to be spelled out.
    filter.setProperty(pipeline::KEY_PRUNING, reinterpret_cast<const void*>(&costOfV));
    filter.connect(&out);
    struct Case {
        int32_t bound;  // 0: left at its default
        int32_t cost;
        bool kept;
    };
    // The order matters, because one filter serves all cases and a bound stays set. The two cases
    // on the default bound must come before the first that sets one; a 0 placed after them would
    // be judged by 5.
    const Case cases[] = {
        {0, 2147483646, true},
        {0, 2147483647, false},  // only the largest cost reaches the default bound
        {5, 4, true},
        {5, 5, false},  // a cost equal to the bound is pruned
    };
    for (const Case& k : cases) {
        if (k.bound != 0) {
            // A local variable that changes and then goes out of scope before put() runs. A filter
            // that kept the address would not prune a cost of 5 against the bound of 5.
            int32_t bound = k.bound;
            filter.setProperty(pipeline::KEY_MINCOST, &bound);
            bound = 1000;  // copied: the filter keeps k.bound
        }
        SymbolicState* state = system->getInitialState();
        state->getVariables()[0] = k.cost;
        SuccessorPair item(state, ConstEdgeArray::empty);
        out.clear();
        EXPECT_EQ(filter.put(&item), k.kept) << k.bound << " " << k.cost;
        ASSERT_EQ(out.states.size(), k.kept ? 1u : 0u);
        if (k.kept) {
            // The before-update hook ran although the item is an end marker without edges.
            EXPECT_EQ(out.states[0]->getVariables()[1], 3);
        }
    }
}

TEST_F(SuccessorPipeline, StoreFlagFollowsTheSpaceOptimisation) {
    NetworkBuilder builder(3);
    Process* p = builder.process("P", 3);
    Location* start = builder.location(p, 0, "start");
    Location* committed = builder.location(p, 1, "committed", {}, true);
    Location* plain = builder.location(p, 2, "plain");
    Edge* toCommitted = builder.edge(p, start, committed);
    Edge* toPlain = builder.edge(p, committed, plain);
    // Closes the cycle start, committed, plain, start.
    Edge* back = builder.edge(p, plain, start);  // makes start a loop entry
    base::Ref<System> system = builder.finish();
    // The last case relies on this mark, so the test stops here if it is not set.
    ASSERT_TRUE(start->loopEntry);

    struct Case {
        int32_t spaceOptimisation;
        Edge* edge;
        uint32_t flag;
    };
    // Level 0 stores even a committed target. Level 1 leaves out the committed one but stores
    // plain. Level 2 leaves out plain as well and keeps start, the loop entry.
    const Case cases[] = {
        {0, toCommitted, 1}, {1, toCommitted, 0}, {1, toPlain, 1},
        {2, toPlain, 0},     {2, back, 1},  // a loop entry is always kept
    };
    PairRecorder out(true);
    SuccessorFilter filter;
    filter.setProperty(pipeline::KEY_SYSTEM, system.get());
    filter.connect(&out);
    // Must be read before the loop sets the property, since it checks the level a new filter
    // starts with.
    EXPECT_EQ(filter.getSpaceOptimisation(), 1);
    for (const Case& k : cases) {
        filter.setProperty(pipeline::KEY_SPACEOPT, &k.spaceOptimisation);
        SymbolicState* state = system->getInitialState();
        // The initial state is in start, but two of the edges leave other locations. Moving the
        // process to the edge's source makes the edge fit the state.
        state->setLocation(0, k.edge->source);
        Edge* edges[] = {k.edge, nullptr};
        SuccessorPair item(state, ConstEdgeArray(edges));
        out.clear();
        ASSERT_TRUE(filter.put(&item));
        EXPECT_EQ(out.states[0]->storeFlag, k.flag)
            << k.spaceOptimisation << " " << k.edge->target->name;
    }
}

// Transition filter, copy filter, recorder: who gets which state.
struct CopyChain {
    // Wires transition filter, copy filter and recorder in this order. The system is set before
    // initialise(), and nothing is put in until the chain is complete.
    explicit CopyChain(System* system) {
        transitions.setProperty(pipeline::KEY_SYSTEM, system);
        transitions.initialise();
        transitions.connect(&copy);
        copy.connect(&out);
    }
    TransitionFilter transitions;
    LazyCopyFilter copy;
    PairRecorder out{true};
};

// The copy filter holds each transition until it sees what follows. Another transition means the
// held one goes on with a copy; the end marker means it was the last and may have the incoming
// state itself. Three loops thus cost two copies, one loop costs none.
TEST_F(SuccessorPipeline, CopyFilterGivesTheIncomingStateToTheLastTransition) {
    for (int count : {0, 1, 3}) {
        NetworkBuilder builder(1);
        Process* p = builder.process("P", 1);
        Location* l = builder.location(p, 0, "A");
        for (int k = 0; k < count; ++k) builder.edge(p, l, l);
        base::Ref<System> system = builder.finish();
        {
            // The inner scope, also left by the continue below, ends the chain before the System
            // its filters point to.
            CopyChain chain(system.get());
            SymbolicState* state = system->getInitialState();
            const uint32_t free = system->freeStateCount();
            chain.transitions.put(state);
            ASSERT_EQ(chain.out.states.size(), static_cast<size_t>(count));
            if (count == 0) {
                // With no transition the end marker finds nothing held, so there is no receiver
                // for the state and it is given back.
                EXPECT_EQ(system->freeStateCount(), free + 1);  // released
                continue;
            }
            EXPECT_EQ(chain.out.received.back(), state);
            // Covers all but the last transition. For a count of 1 the loop does not run, as the
            // only transition gets the original.
            for (int k = 0; k + 1 < count; ++k) EXPECT_NE(chain.out.received[k], state);
            // No recorded item is without edges: the end marker stops at the copy filter.
            for (ConstEdgeArray edges : chain.out.edges) EXPECT_FALSE(edges.isEmpty());
        }
    }
}

TEST_F(SuccessorPipeline, CopyFilterForgetsAHeldTransitionWhenAnExceptionPasses) {
    struct Throwing : PairRecorder {
        Throwing() : PairRecorder(true) {}
        bool put(SuccessorPair* item) override {
            // Records before throwing, so the state is already with the recorder when the
            // exception leaves.
            PairRecorder::put(item);
            // Throws for the first item only. A stale transition arriving later would be recorded
            // as a second state and fail the final count, rather than raise again.
            if (states.size() == 1) throw std::runtime_error("downstream");
            return true;
        }
    };
    NetworkBuilder builder(1);
    Process* p = builder.process("P", 1);
    Location* l = builder.location(p, 0, "A");
    builder.edge(p, l, l);
    builder.edge(p, l, l);
    builder.edge(p, l, l);
    base::Ref<System> system = builder.finish();
    Throwing out;
    TransitionFilter transitions;
    LazyCopyFilter copy;
    transitions.setProperty(pipeline::KEY_SYSTEM, system.get());
    transitions.initialise();
    transitions.connect(&copy);
    copy.connect(&out);
    // The first transition is held, and the arrival of the second sends it on, which throws. The
    // filter is left in the middle of a state, with no end marker seen.
    EXPECT_THROW(transitions.put(system->getInitialState()), std::runtime_error);
    // The next state's only end marker must not bring the old transition.
    SuccessorPair end(system->getInitialState(), ConstEdgeArray::empty);
    // Nothing may be held now, so the marker passes nothing on and the count stays 1.
    copy.put(&end);
    EXPECT_EQ(out.states.size(), 1u);
}

TEST_F(SuccessorPipeline, DelayFilterDelaysWhereTimeMayPassAndAppliesInvariants) {
    const int32_t u = ChannelInfo::add(true, false, "u", 0);
    struct Case {
        const char* what;
        bool committed;
        bool urgentEnabled;
        int32_t invariant;  // x <= invariant; -1: x < 0, never satisfiable
        bool kept;
        dbm_bound_t upper;  // of x
    };
    // Each state starts at x = 0. Where time may pass, x grows until the invariant stops it at 5;
    // where it may not, the upper bound stays 0, although the invariant would allow 5.
    const Case cases[] = {
        {"plain", false, false, 5, true, dbm_le(5)},
        {"committed", true, false, 5, true, dbm_le(0)},
        {"urgent channel", false, true, 5, true, dbm_le(0)},
        {"empty invariant", false, false, -1, false, 0},
    };
    for (const Case& k : cases) {
        NetworkBuilder builder(2);
        Process* p = builder.process("P", 1);
        Process* q = builder.process("Q", 1);
        // An invariant of -1 becomes the strict x < 0. No clock value meets it, so the zone
        // becomes empty and the state is dropped.
        TCTLExpressionRef invariant = k.invariant < 0
                                          ? clocks({constraint(1, 0, 0, true)})
                                          : clocks({constraint(1, 0, k.invariant, false)});
        Location* l = builder.location(p, 0, "A", invariant, k.committed);
        Location* m = builder.location(q, 0, "B");
        builder.edge(p, l, l, {}, u);
        // The urgent channel stops time only if both sides can synchronise. The constant 0 as
        // guard disables the receiver, and the sender's edge alone does not hold time back.
        builder.edge(q, m, m, k.urgentEnabled ? TCTLExpressionRef() : data(constant(0)), -u);
        base::Ref<System> system = builder.finish();
        PairRecorder out(true);
        DelayFilter delay;
        delay.connect(&out);
        // Location and zone are set by hand, with x = 0, so that the delay and the invariant seen
        // in the result come from the filter under test.
        SymbolicState* state = SymbolicState::allocate(*system);
        state->setLocation(0, l);
        state->setLocation(1, m);
        region::setZero(state->zone);
        SuccessorPair item(state, ConstEdgeArray::empty);
        EXPECT_EQ(delay.put(&item), k.kept) << k.what;
        // A dropped state leaves nothing recorded to look at.
        if (!k.kept) continue;
        ASSERT_EQ(out.states.size(), 1u);
        EXPECT_EQ(entry(*out.states[0], 1, 0), k.upper) << k.what;
    }
}

TEST_F(SuccessorPipeline, QueryFilterPassesOncePerSatisfiedDisjunct) {
    NetworkBuilder builder(1);
    Process* p = builder.process("P", 1);
    builder.location(p, 0, "A");
    base::Ref<System> system = builder.finish();

    StateRecorder out;
    QueryFilter query;
    query.connect(&out);
    // x < 2 or x > 5
    TCTLExpressionRef formula(
        new OrExpr(clocks({constraint(1, 0, 2, true)}), clocks({constraint(0, 1, -5, true)})));
    // The property is a raw pointer; the reference in formula keeps the expression alive for the
    // rest of the test.
    query.setProperty(pipeline::KEY_EXPRESSION, formula.get());
    struct Case {
        int32_t low, high;                                        // zone low <= x <= high
        std::vector<std::pair<dbm_bound_t, dbm_bound_t>> passed;  // (upper, lower) of x
    };
    // For 0 <= x <= 10 the first disjunct leaves 0 <= x < 2 and the second 5 < x <= 10. The second
    // result is right only if the cut to x < 2 was undone in between. 3 <= x <= 4 meets neither,
    // and 6 <= x <= 7 only the second.
    const Case cases[] = {
        {0, 10, {{dbm_lt(2), dbm_le(0)}, {dbm_le(10), dbm_lt(-5)}}},
        {3, 4, {}},
        {6, 7, {{dbm_le(7), dbm_le(-6)}}},
    };
    for (const Case& k : cases) {
        SymbolicState* state = system->getInitialState();
        // Removes the upper bound on x, so the two restrictions below can cut the zone to the
        // wanted range.
        state->delay();
        restrict(state, 1, 0, k.high);
        // The lower bound is written as 0 - x <= -low, hence the sign.
        restrict(state, 0, 1, -k.low);
        out.clear();
        // True also for the case that passes nothing: the result does not tell whether the formula
        // held.
        EXPECT_TRUE(query.put(state));
        ASSERT_EQ(out.states.size(), k.passed.size());
        for (size_t i = 0; i < k.passed.size(); ++i) {
            EXPECT_EQ(out.received[i], state);  // the same state, restored in between
            // The received pointers are all the same, so the zones are compared on the recorded
            // copies, taken when each state arrived.
            EXPECT_EQ(entry(*out.states[i], 1, 0), k.passed[i].first);
            EXPECT_EQ(entry(*out.states[i], 0, 1), k.passed[i].second);
        }
    }
}

TEST_F(SuccessorPipeline, ToStateFilterPassesTheBareState) {
    NetworkBuilder builder(1);
    Process* p = builder.process("P", 1);
    builder.location(p, 0, "A");
    base::Ref<System> system = builder.finish();
    StateRecorder out;
    SuccessorToSymbolicStateFilter toState;
    toState.connect(&out);
    SymbolicState* state = system->getInitialState();
    SuccessorPair item(state, ConstEdgeArray::empty);
    EXPECT_TRUE(toState.put(&item));
    EXPECT_EQ(out.received, std::vector<SymbolicState*>{state});
    // The state went through unchanged in ownership, so the test gives it back itself.
    SymbolicState::release(state);
}

}  // namespace
