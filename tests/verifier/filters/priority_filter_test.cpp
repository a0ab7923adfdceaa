// Channel and process priorities: which transitions the priority filter
// passes on, and for which part of the zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/verifier/filters/pipeline_fixture.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/filters/transition_filter.h"

namespace {

using namespace filtertest;

// x >= c
TCTLExpressionRef atLeast(int32_t c) {
    return clocks({constraint(0, 1, -c, false)});
}

class Priorities : public FilterTest {
  protected:
    // One location per process at the given level.
    Location* process(const std::string& name, int32_t level) {
        Process* p = builder->process(name, 1);
        p->priority = level;
        processes.push_back(p);
        return builder->location(p, 0, name + ".A");
    }
    Edge* edge(uint32_t process, const std::string& name, int32_t sync,
               TCTLExpressionRef guard = {}) {
        Process* p = processes[process];
        return names(builder->edge(p, p->initial, p->initial, guard, sync), name);
    }
    // Runs the state (delayed when there are clocks) through the transition
    // and priority filters.
    void run(int32_t defaultPriority = 0) {
        system = builder->finish();
        system->hasPriorities = true;
        system->defaultChannelPriority = defaultPriority;
        transitions.setProperty(pipeline::KEY_SYSTEM, system.get());
        transitions.initialise();
        transitions.connect(&priority);
        priority.setProperty(pipeline::KEY_SYSTEM, system.get());
        priority.connect(&out);
        SymbolicState* state = system->getInitialState();
        state->delay();
        EXPECT_TRUE(transitions.put(state));
    }
    std::vector<std::string> passed() const { return out.names(names); }
    // The upper and lower bound of x in the k-th state passed on.
    std::pair<dbm_bound_t, dbm_bound_t> xBounds(size_t k) const {
        return {entry(*out.states[k], 1, 0), entry(*out.states[k], 0, 1)};
    }

    std::unique_ptr<NetworkBuilder> builder = std::make_unique<NetworkBuilder>(8);
    base::Ref<System> system;
    std::vector<Process*> processes;
    EdgeNames names;
    TransitionFilter transitions;
    PriorityFilter priority;
    PairRecorder out{true};
};

TEST_F(Priorities, EqualPrioritiesPassEveryTransitionWithItsWholeGuard) {
    process("P", 0);
    edge(0, "a", 0, atLeast(2));
    edge(0, "b", 0, atLeast(5));
    run();
    EXPECT_EQ(passed(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(xBounds(0), std::make_pair(dbm_infinity, dbm_le(-2)));
    EXPECT_EQ(xBounds(1), std::make_pair(dbm_infinity, dbm_le(-5)));
}

TEST_F(Priorities, AHigherChannelBlocksALowerTransitionWhereItIsEnabled) {
    const int32_t high = ChannelInfo::add(false, false, "high", 2);
    process("P", 0);
    process("Q", 0);
    edge(0, "low", 0, atLeast(2));
    edge(0, "send", high, atLeast(5));
    edge(1, "receive", -high);
    run(1);
    // The channel pair first, then the internal edge for 2 <= x < 5 only.
    EXPECT_EQ(passed(), (std::vector<std::string>{"send+receive", "low"}));
    EXPECT_EQ(xBounds(0), std::make_pair(dbm_infinity, dbm_le(-5)));
    EXPECT_EQ(xBounds(1), std::make_pair(dbm_lt(5), dbm_le(-2)));
}

TEST_F(Priorities, WithoutClocksOnlyTheMaximalTransitionsPass) {
    ClockInfo::clear();
    ClockInfo::add("t(0)");
    const int32_t high = ChannelInfo::add(false, false, "high", 2);
    process("P", 0);
    process("Q", 0);
    edge(0, "low", 0);
    edge(0, "other", 0);
    edge(0, "send", high);
    edge(1, "receive", -high);
    run(1);
    EXPECT_EQ(passed(), (std::vector<std::string>{"send+receive"}));
}

TEST_F(Priorities, ProcessLevelsDecideBetweenEqualChannels) {
    process("Low", 0);
    process("High", 2);
    process("Mid", 1);
    edge(0, "low", 0, atLeast(1));
    edge(1, "high", 0, atLeast(3));
    run();
    EXPECT_EQ(passed(), (std::vector<std::string>{"high", "low"}));
    EXPECT_EQ(xBounds(1), std::make_pair(dbm_lt(3), dbm_le(-1)));

    // An edge at level 2 and one at level 0 against a single edge at level 2:
    // once the level-2 counts match nothing is left to compare.
    Edge* high = processes[1]->getEdges()[0].get();
    Edge* low = processes[0]->getEdges()[0].get();
    Edge* both[] = {high, low, nullptr};
    Edge* single[] = {high, nullptr};
    SymbolicState* state = system->getInitialState();
    EXPECT_FALSE(priority.precedes(state, ConstEdgeArray(both), ConstEdgeArray(single)));
    EXPECT_FALSE(priority.precedes(state, ConstEdgeArray(single), ConstEdgeArray(both)));
    SymbolicState::release(state);
}

TEST_F(Priorities, BlockingIsDecidedPairByPair) {
    // Same channel priorities; a = two level-1 edges, b = one level-1 edge,
    // c = a level-1 and a level-0 edge. a precedes c, but b precedes neither
    // and neither precedes b: only a may block c, and only where a is
    // enabled.
    const int32_t ca = ChannelInfo::add(false, false, "ca", 0);
    const int32_t cc = ChannelInfo::add(false, false, "cc", 0);
    process("P0", 1);
    process("P1", 1);
    process("P2", 0);
    process("P3", 1);
    edge(0, "aS", ca, atLeast(5));
    edge(0, "cS", cc);
    edge(1, "aR", -ca);
    edge(2, "cR", -cc);
    edge(3, "b", 0);
    run();
    EXPECT_EQ(passed(), (std::vector<std::string>{"b", "aS+aR", "cS+cR"}));
    EXPECT_EQ(xBounds(0), std::make_pair(dbm_infinity, dbm_le(0)));
    EXPECT_EQ(xBounds(1), std::make_pair(dbm_infinity, dbm_le(-5)));
    EXPECT_EQ(xBounds(2), std::make_pair(dbm_lt(5), dbm_le(0)));
}

TEST_F(Priorities, LevelsCompareFromTheHighestLevelDown) {
    // Random transitions of one to four edges, compared against the counting
    // walk: per level from the highest down, equal counts are matched off
    // while both transitions have edges left; the first level where the
    // counts differ decides.
    const int32_t levels[] = {0, 1, 1, 2, 3, 3};
    for (int32_t k = 0; k < 6; ++k) {
        process("P" + std::to_string(k), levels[k]);
        edge(static_cast<uint32_t>(k), "e" + std::to_string(k), 0);
    }
    system = builder->finish();
    priority.setProperty(pipeline::KEY_SYSTEM, system.get());
    auto counted = [&](const std::vector<Edge*>& a, const std::vector<Edge*>& b) {
        if (a == b) return false;
        int32_t countsA[4] = {}, countsB[4] = {};
        for (Edge* e : a) ++countsA[e->process->priority];
        for (Edge* e : b) ++countsB[e->process->priority];
        int32_t d = static_cast<int32_t>(std::min(a.size(), b.size()));
        for (int32_t level = 3; level >= 0 && d > 0; --level) {
            if (countsA[level] == countsB[level]) {
                d -= countsA[level];
            } else {
                return countsA[level] > countsB[level] && countsB[level] != d;
            }
        }
        return false;
    };
    std::mt19937 random(7);
    auto transition = [&] {
        std::vector<Edge*> edges(std::uniform_int_distribution<size_t>(1, 4)(random));
        for (Edge*& e : edges) {
            e = processes[std::uniform_int_distribution<size_t>(0, 5)(random)]->getEdges()[0].get();
        }
        return edges;
    };
    SymbolicState* state = system->getInitialState();
    int preceding = 0;
    for (int round = 0; round < 2000; ++round) {
        std::vector<Edge*> a = transition();
        std::vector<Edge*> b = transition();
        const bool expected = counted(a, b);
        preceding += expected ? 1 : 0;
        a.push_back(nullptr);
        b.push_back(nullptr);
        EXPECT_EQ(priority.precedes(state, ConstEdgeArray(a.data()), ConstEdgeArray(b.data())),
                  expected)
            << "round " << round;
    }
    SymbolicState::release(state);
    EXPECT_GT(preceding, 400);
}

TEST_F(Priorities, OrderingAChainCostsTheSquareOfItsTransitions) {
    // Q0 < Q1 < ... < Q(n-1), each with one edge enabled everywhere: only
    // the top one passes, and ordering the n transitions takes steps in
    // proportion to n^2, whatever the number of levels.
    for (const uint32_t n : {25u, 50u, 100u}) {
        NetworkBuilder chain(n);
        EdgeNames naming;
        for (uint32_t k = 0; k < n; ++k) {
            Process* p = chain.process(std::string("Q") + std::to_string(k), 1);
            p->priority = static_cast<int32_t>(k);
            Location* l = chain.location(p, 0, "A");
            naming(chain.edge(p, l, l), std::string("Q") + std::to_string(k));
        }
        base::Ref<System> network = chain.finish();
        network->hasPriorities = true;
        TransitionFilter steps;
        PriorityFilter ordering;
        PairRecorder passed(true);
        steps.setProperty(pipeline::KEY_SYSTEM, network.get());
        steps.initialise();
        steps.connect(&ordering);
        ordering.setProperty(pipeline::KEY_SYSTEM, network.get());
        ordering.connect(&passed);
        SymbolicState* state = network->getInitialState();
        state->delay();
        steps.put(state);
        EXPECT_EQ(passed.names(naming),
                  std::vector<std::string>{std::string("Q") + std::to_string(n - 1)});
        EXPECT_LE(ordering.orderingSteps(), 4u * n * n) << n;
        EXPECT_GE(ordering.orderingSteps(), n * n) << n;
    }
}

TEST_F(Priorities, TheEndMarkerIsAbsorbed) {
    process("P", 0);
    edge(0, "never", 0, data(constant(0)));
    run();
    EXPECT_TRUE(out.states.empty());
}

}  // namespace

namespace {

bool guardFails = false;
// A guard formula that fails to evaluate while guardFails is set.
class FlakyFormula : public AbstractTCTLExpression {
  public:
    void accept(TCTLVisitor&) override {}
    bool kindFlag() const override { return false; }
    std::ostream& print(std::ostream& out) const override { return out; }
    TCTLExpressionRef negate() override { return TCTLExpressionRef(this); }
    bool evaluate(PublicState&) override {
        if (guardFails) throw CannotEvaluateExpression("Division by zero", 1, 2);
        return true;
    }
    bool isDataOnly() const override { return true; }
    bool isConvex() const override { return true; }
};

TEST_F(Priorities, AnErrorDropsTheTransitionsCollectedSoFar) {
    process("P", 0);
    edge(0, "plain", 0);
    edge(0, "flaky", 0)->setGuard(constant(1), TCTLExpressionRef(new FlakyFormula()), "flaky");
    system = builder->finish();
    transitions.setProperty(pipeline::KEY_SYSTEM, system.get());
    transitions.initialise();
    transitions.connect(&priority);
    priority.setProperty(pipeline::KEY_SYSTEM, system.get());
    priority.connect(&out);
    guardFails = true;
    EXPECT_THROW(transitions.put(system->getInitialState()), CannotEvaluateExpression);
    guardFails = false;
    out.clear();
    transitions.put(system->getInitialState());
    EXPECT_EQ(passed(), (std::vector<std::string>{"plain", "flaky"}));
}

}  // namespace
