// Channel and process priorities: which transitions the priority filter
// passes on, and for which part of the zone.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dbm/federation.h"
#include "dbm/unconstrained.h"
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

TEST_F(Priorities, AChainWithAClockPerProcessSubtractsNothing) {
    // As above with a clock per process: the top transition is enabled in
    // the whole zone, so nothing is left for the others, and finding that
    // takes no subtraction at all.
    for (const uint32_t n : {25u, 50u, 100u}) {
        VerifierTest::clearTables();
        ClockInfo::add("t(0)");
        for (uint32_t k = 0; k < n; ++k) ClockInfo::add("c" + std::to_string(k));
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
        const StatePtr delayed(SymbolicState::clone(state));
        const uint64_t graphs = Federation::subtrahendGraphCount();
        steps.put(state);
        ASSERT_EQ(passed.names(naming),
                  std::vector<std::string>{std::string("Q") + std::to_string(n - 1)});
        EXPECT_TRUE(std::equal(passed.states[0]->zone, passed.states[0]->zone + 1 + (n + 1) * (n + 1),
                               delayed->zone))
            << n;
        EXPECT_EQ(ordering.subtractedZones(), 0u) << n;
        EXPECT_EQ(Federation::subtrahendGraphCount(), graphs) << n;
    }
}

TEST_F(Priorities, TransitionsBlockedByTheSameZonesShareOneSubtraction) {
    // One transition at level 1 enabled for 2 <= x <= 5 above four
    // unguarded ones at level 0: each of those passes for x < 2 and then
    // for x > 5, from one subtraction.
    process("High", 1);
    edge(0, "high", 0, clocks({constraint(0, 1, -2, false), constraint(1, 0, 5, false)}));
    for (uint32_t k = 1; k <= 4; ++k) {
        process("Low" + std::to_string(k), 0);
        edge(k, "low" + std::to_string(k), 0);
    }
    run();
    EXPECT_EQ(passed(), (std::vector<std::string>{"high", "low1", "low1", "low2", "low2", "low3",
                                                  "low3", "low4", "low4"}));
    EXPECT_EQ(xBounds(0), std::make_pair(dbm_le(5), dbm_le(-2)));
    for (size_t k = 1; k < 9; k += 2) {
        EXPECT_EQ(xBounds(k), std::make_pair(dbm_lt(2), dbm_le(0))) << k;
        EXPECT_EQ(xBounds(k + 1), std::make_pair(dbm_infinity, dbm_lt(-5))) << k;
    }
    EXPECT_EQ(priority.subtractedZones(), 1u);
}

TEST_F(Priorities, PassesWhatPlainSubtractionLeaves) {
    // Random internal transitions of processes at random levels, with
    // random guards on x and y (none, one the zone always satisfies, or a
    // few bounds), from random zones. Each transition must pass, in the
    // order of the levels, once per zone of the state's zone minus the
    // zones passed for higher transitions, met with its guard: the same
    // zones in the same order as plain subtraction gives.
    struct Guard {
        uint32_t i;
        uint32_t j;
        int32_t c;
        bool strict;
    };
    std::mt19937 random(11);
    const auto uniform = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    uint64_t subtractedByPlainSubtraction = 0;
    uint64_t subtractedByTheFilter = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        NetworkBuilder network(8);
        EdgeNames naming;
        std::vector<std::vector<Guard>> guards;
        std::vector<int32_t> levelOf;
        std::vector<Edge*> edges;
        const int processCount = uniform(2, 6);
        for (int p = 0; p < processCount; ++p) {
            Process* process = network.process("P" + std::to_string(p), 1);
            process->priority = uniform(0, 2);
            Location* l = network.location(process, 0, "A");
            for (int e = uniform(1, 2); e > 0; --e) {
                std::vector<Guard> guard;
                TCTLExpressionRef formula;
                const int shape = uniform(0, 5);
                if (shape == 1) {
                    guard.push_back({0, static_cast<uint32_t>(uniform(1, 2)), 0, false});
                } else if (shape >= 2) {
                    for (int k = uniform(1, 3); k > 0; --k) {
                        const uint32_t i = static_cast<uint32_t>(uniform(0, 2));
                        const uint32_t j = (i + static_cast<uint32_t>(uniform(1, 2))) % 3;
                        const int32_t c = i == 0 ? -uniform(0, 6) : uniform(0, 6) - (j == 0 ? 0 : 3);
                        guard.push_back({i, j, c, uniform(0, 1) == 0});
                    }
                }
                if (!guard.empty()) {
                    auto* expression = new ClockExpr(
                        constraint(static_cast<int32_t>(guard[0].i), static_cast<int32_t>(guard[0].j),
                                   guard[0].c, guard[0].strict));
                    for (size_t k = 1; k < guard.size(); ++k) {
                        expression->addConstraints(ClockExpr(constraint(
                            static_cast<int32_t>(guard[k].i), static_cast<int32_t>(guard[k].j),
                            guard[k].c, guard[k].strict)));
                    }
                    formula = TCTLExpressionRef(expression);
                }
                edges.push_back(naming(network.edge(process, l, l, formula),
                                       "e" + std::to_string(edges.size())));
                guards.push_back(guard);
                levelOf.push_back(process->priority);
            }
        }
        base::Ref<System> built = network.finish();
        built->hasPriorities = true;
        PriorityFilter filter;
        PairRecorder recorded(true);
        filter.setProperty(pipeline::KEY_SYSTEM, built.get());
        filter.connect(&recorded);

        // A zone of x and y: bounds, sometimes a difference.
        SymbolicState* state = built->getInitialState();
        const uint32_t n = region::dimension(state->zone);
        dbm_bound_t* zone = region::matrix(state->zone);
        dbm_init_unconstrained(zone, n);
        if (uniform(0, 3) != 0) restrict(state, 1, 0, uniform(2, 8));
        if (uniform(0, 3) != 0) restrict(state, 2, 0, uniform(2, 8));
        restrict(state, 0, 1, -uniform(0, 2));
        if (uniform(0, 1) == 0 && !restrict(state, 1, 2, uniform(-2, 2), uniform(0, 1) == 0)) {
            SymbolicState::release(state);
            continue;
        }
        const std::vector<dbm_bound_t> start(zone, zone + n * n);

        std::vector<size_t> order(edges.size());
        for (size_t k = 0; k < edges.size(); ++k) {
            order[k] = k;
            Edge* transition[] = {edges[k], nullptr};
            SuccessorPair pair(state, ConstEdgeArray(transition));
            filter.put(&pair);
        }
        SuccessorPair end(state, ConstEdgeArray());
        filter.put(&end);

        // Higher levels first, arrival order among equals.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return levelOf[a] > levelOf[b]; });
        std::vector<std::string> expectedNames;
        std::vector<std::vector<dbm_bound_t>> expectedZones;
        std::vector<int32_t> expectedLevels;
        for (size_t t : order) {
            Federation covered(n);
            for (size_t k = 0; k < expectedZones.size(); ++k) {
                if (expectedLevels[k] <= levelOf[t]) continue;
                FederationCell* cell = Federation::allocateCell(nullptr);
                cell->zone = DBMHandle(expectedZones[k].data(), n);
                covered.pushCell(cell);
            }
            subtractedByPlainSubtraction += covered.size();
            Federation remaining(start.data(), n);
            remaining.subtract(covered);
            for (const DBMHandle& member : remaining) {
                std::vector<dbm_bound_t> part(member.bounds(), member.bounds() + n * n);
                bool holds = true;
                for (const Guard& g : guards[t]) {
                    holds = holds && dbm_constrain(part.data(), n, g.i, g.j, dbm_bound(g.c, g.strict));
                }
                if (!holds) continue;
                expectedNames.push_back("e" + std::to_string(t));
                expectedZones.push_back(part);
                expectedLevels.push_back(levelOf[t]);
            }
        }
        ASSERT_EQ(recorded.names(naming), expectedNames);
        for (size_t k = 0; k < expectedZones.size(); ++k) {
            const dbm_bound_t* got = region::matrix(recorded.states[k]->zone);
            EXPECT_TRUE(std::equal(got, got + n * n, expectedZones[k].begin())) << k;
        }
        subtractedByTheFilter += filter.subtractedZones();
    }
    // The shortcuts were taken.
    EXPECT_LT(subtractedByTheFilter * 2, subtractedByPlainSubtraction);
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
