// Compiled networks: processes, locations, edges and tables, and guards,
// updates and invariants run on symbolic states.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "compile_fixture.h"
#include "verifier/compiler/program_expression.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/variable_info.h"

namespace compiler_testing {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Q is never listed itself: R binds its reference k to the global n, so P and R work on the same
// variable. Channel b is used by no edge and only fills a row of the channel table.
const char* const kTwoProcesses =
    "clock x; int[0,5] n = 1; chan c; urgent broadcast chan b;\n"
    "process P() { clock y; state A { x <= 4 }, B; commit B; init A;\n"
    "  trans A -> B { guard x >= 2 && n < 5; sync c!; assign n = n + 1, y = 0; },\n"
    "        B -> A { }; }\n"
    "process Q(int[0,5] &k) { state S; urgent S; init S; trans S -> S { sync c?; assign k = 0; }; "
    "}\n"
    "R = Q(n);\n"
    "system P, R;\n";

TEST(Network, ProcessesLocationsEdgesAndTables) {
    CompiledModel m = compileModel(kTwoProcesses);
    System& system = *m.system;
    ASSERT_EQ(system.processes.size(), 2u);
    Process& p = *system.processes[0];
    Process& r = *system.processes[1];
    EXPECT_EQ(p.name, "P");
    EXPECT_EQ(r.name, "R");
    EXPECT_EQ(r.templateName, "Q");
    // A parameter is paired with the text of its argument, here the name of the variable it refers
    // to.
    EXPECT_EQ(r.parameters, (Pairs{{"k", "n"}}));
    EXPECT_EQ(system.locations.size(), 3u);

    ASSERT_EQ(p.locations.size(), 2u);
    EXPECT_EQ(p.initial, p.locations[0]);
    EXPECT_EQ(p.locations[0]->name, "A");
    EXPECT_EQ(p.locations[0]->invariantText, "x <= 4");
    // A missing invariant reads as the always true text 1, and so does a missing guard further
    // down.
    EXPECT_EQ(p.locations[1]->invariantText, "1");
    EXPECT_TRUE(p.locations[1]->committed);
    EXPECT_TRUE(r.locations[0]->urgent);

    ASSERT_EQ(p.edges.size(), 2u);
    Edge& send = *p.edges[0];
    EXPECT_EQ(send.source, p.locations[0]);
    EXPECT_EQ(send.target, p.locations[1]);
    EXPECT_EQ(send.index, 0);
    EXPECT_EQ(send.guardText, "x >= 2 && n < 5");
    EXPECT_EQ(send.syncText, "c!");
    // The text is printed anew from the parsed expression, not copied from the source: the = of
    // the model comes back as :=.
    EXPECT_EQ(send.updateText, "n := n + 1, y := 0");
    // Ids are the channel's index plus one, positive for sending and negative for receiving. The
    // shift lets channel 0 have a sign and leaves 0 free for an edge without synchronisation.
    EXPECT_EQ(send.channelIds, std::set<int32_t>{1});
    // Clock 0 comes before the declared ones, so x is 1 and y is 2. That is also why the clock
    // table below has three entries for two declared clocks.
    EXPECT_EQ(send.clocksWritten, std::set<int32_t>{2});
    EXPECT_EQ(send.variablesWritten, std::set<int32_t>{0});
    Edge& back = *p.edges[1];
    EXPECT_EQ(back.index, 1);
    EXPECT_EQ(back.syncText, "tau");
    EXPECT_TRUE(back.channelIds.empty());
    EXPECT_EQ(back.guardText, "1");
    // Neither this synchronisation nor the one of R depends on a variable, so both can be
    // evaluated without a state.
    EXPECT_EQ(back.syncExpression->evaluate(nullptr), 0);

    Edge& receive = *r.edges[0];
    EXPECT_EQ(receive.channelIds, std::set<int32_t>{-1});
    EXPECT_EQ(receive.syncExpression->evaluate(nullptr), -1);
    // Written through the reference parameter.
    EXPECT_EQ(receive.variablesWritten, std::set<int32_t>{0});

    ASSERT_EQ(ClockInfo::size(), 3u);
    EXPECT_EQ(ClockInfo::at(2).name, "P.y");
    ASSERT_EQ(VariableInfo::ordinary().size(), 1u);
    const VariableEntry& n = VariableInfo::ordinary()[0];
    EXPECT_EQ(std::make_tuple(n.name, n.lower, n.upper, n.initial),
              std::make_tuple(std::string("n"), 0, 5, 1));
    ASSERT_EQ(ChannelInfo::size(), 2u);
    EXPECT_FALSE(ChannelInfo::at(0).urgent);
    EXPECT_TRUE(ChannelInfo::at(1).urgent);
    EXPECT_TRUE(ChannelInfo::at(1).broadcast);
    EXPECT_EQ(ChannelInfo::at(1).name, "b");
    EXPECT_FALSE(system.hasPriorities);
}

TEST(Network, GuardsUpdatesAndInvariantsRunOnStates) {
    CompiledModel m = compileModel(kTwoProcesses);
    StateHolder state(m.system->getInitialState());
    Edge& send = *m.system->processes[0]->edges[0];
    // Clocks are all 0 at first: the clock guard cannot hold yet.
    EXPECT_FALSE(send.testGuard(*state));
    state->delay();
    ASSERT_TRUE(state->checkInvariants());
    // The delay has let x grow, and the invariant allows it up to 4, so x >= 2 is now possible; n
    // is 1, which meets the other half of the guard.
    EXPECT_TRUE(send.testGuard(*state));
    ASSERT_TRUE(send.constrainGuard(*state));
    send.applyUpdate(*state);
    EXPECT_EQ(m.value(state.get(), "n"), 2);

    // The reference parameter writes the global it is bound to.
    m.system->processes[1]->edges[0]->applyUpdate(*state);
    EXPECT_EQ(m.value(state.get(), "n"), 0);

    // The update's range check is the variable's: n is int[0,5].
    state->getVariables()[0] = 5;
    // Neither update resets x, so the clock half of the guard can still hold and n < 5 alone makes
    // it fail.
    EXPECT_FALSE(send.testGuard(*state));
}

// A process's function of its constant parameter (the fork to its right)
// gives every member's guards and updates a fixed cell: they are computed
// without running their code, and give what the code gives. A function
// that reads a variable keeps its callers' code run.
TEST(Network, CallsOfFixedResultsLeaveGuardsAndUpdatesDirect) {
    CompiledModel m = compileModel(
        "const int N = 3;\n"
        "bool fork[N]; int[0,N-1] turn;\n"
        "process Phil(const int[0,N-1] id) { clock x;\n"
        "  int[0,N-1] right() { return (id + 1) % N; }\n"
        "  int[0,N-1] whose() { return turn; }\n"
        "  state Think, Eat { x <= 2 }, Wait; init Think;\n"
        "  trans Think -> Eat { guard !fork[right()]; assign fork[right()] = true, x = 0; },\n"
        "        Eat -> Think { guard x >= 1; assign fork[id] = false, fork[right()] = false; },\n"
        "        Think -> Wait { guard fork[whose()]; assign turn = right(); }; }\n"
        "system Phil;");
    ASSERT_EQ(m.system->processes.size(), 3u);
    // An expression of another class counts as not direct, so a true answer needs both the class
    // and the flag.
    auto direct = [](const ExpressionRef& expression) {
        auto* code = dynamic_cast<ProgramExpression*>(expression.get());
        return code != nullptr && code->isComputedDirectly();
    };
    for (const auto& process : m.system->processes) {
        const auto& edges = process->edges;
        ASSERT_EQ(edges.size(), 3u);
        EXPECT_TRUE(direct(edges[0]->guardExpression)) << process->name;
        EXPECT_TRUE(direct(edges[0]->updateExpression)) << process->name;
        EXPECT_TRUE(direct(edges[1]->updateExpression)) << process->name;
        // The index comes from turn, which can change while the model runs, so the cell of fork is
        // not known at compile time.
        EXPECT_FALSE(direct(edges[2]->guardExpression)) << process->name;
    }
    StateHolder state(m.system->getInitialState());
    // Phil(2) has (2 + 1) % 3 = 0 on its right, so this edge takes fork[0] and then blocks itself.
    // Phil(1) looks at fork[2], which stays free.
    Edge& take = *m.system->processes[2]->edges[0];
    EXPECT_TRUE(take.testGuard(*state));
    take.applyUpdate(*state);
    EXPECT_EQ(m.value(state.get(), "fork[0]"), 1);
    EXPECT_FALSE(take.testGuard(*state));
    EXPECT_TRUE(m.system->processes[1]->edges[0]->testGuard(*state));
    // applyUpdate does not ask for the guard: no time has passed, so x >= 1 does not hold here,
    // yet both forks are given back.
    m.system->processes[2]->edges[1]->applyUpdate(*state);
    EXPECT_EQ(m.value(state.get(), "fork[0]"), 0);
    EXPECT_TRUE(take.testGuard(*state));
    // For Phil(1) the right side is (1 + 1) % 3 = 2. The guard of this edge is false as well,
    // since turn is 0 and fork[0] has just been freed.
    m.system->processes[1]->edges[2]->applyUpdate(*state);
    EXPECT_EQ(m.value(state.get(), "turn"), 2);
}

TEST(Network, ProcessSetsExpandInOrderWithTheirParameters) {
    CompiledModel m = compileModel(
        "const int N = 2;\n"
        "process P(const int[0,1] i, const int[-1,N-1] j) { int v = i * 10 + j; state A, B; "
        "init B; }\n"
        "process E(const int[1,0] e) { state A; init A; }\n"
        "system P, E;");
    std::vector<std::string> names;
    for (const auto& process : m.system->processes) names.push_back(process->name);
    // The last parameter runs fastest, and lower bounds may be negative. E has the empty range
    // [1,0], so it adds no process at all, and the 12 locations are those of the six members of P.
    EXPECT_EQ(names, (std::vector<std::string>{"P(0,-1)", "P(0,0)", "P(0,1)", "P(1,-1)", "P(1,0)",
                                               "P(1,1)"}));
    EXPECT_EQ(m.system->locations.size(), 12u);
    EXPECT_EQ(m.system->processes[4]->parameters, (Pairs{{"i", "1"}, {"j", "0"}}));
    StateHolder state(m.system->getInitialState());
    // Each member initialises v with its own parameters: 1 * 10 - 1 = 9 for P(1,-1) and 0 * 10 + 1
    // = 1 for P(0,1).
    EXPECT_EQ(m.value(state.get(), "P(1,-1).v"), 9);
    EXPECT_EQ(m.value(state.get(), "P(0,1).v"), 1);
    // Locations are numbered within their process: every member starts in B, its second location,
    // so the value is 1 six times and not a number that grows over the network.
    EXPECT_EQ(m.locations(state.get()), (std::vector<int32_t>(6, 1)));
}

TEST(Network, SelectEdgesUnrollFirstParameterFastest) {
    CompiledModel m = compileModel(
        "int a[4]; int[0,9] last;\n"
        "process P() { state A; init A;\n"
        "  trans A -> A { select i : int[0,1], j : int[2,3]; assign last = i * 10 + j; },\n"
        "        A -> A { select e : int[1,0]; assign last = e; },\n"
        "        A -> A { select k : int[0,3]; guard a[k] == 0; assign a[k] = k + 1; },\n"
        "        A -> A { select w : int[2147483646,2147483647]; }; }\n"
        "system P;");
    const auto& edges = m.system->processes[0]->edges;
    // An empty range selects nothing; the counters do not wrap at the top.
    ASSERT_EQ(edges.size(), 4u + 0u + 4u + 2u);
    std::vector<std::string> updates;
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(edges[k]->index, 0);
        updates.push_back(edges[k]->updateText);
    }
    // The selected values replace the parameters in the text, but the sums are not worked out.
    // Here i changes first, unlike the parameters of process sets, where the last one does.
    EXPECT_EQ(updates, (std::vector<std::string>{"last := 0 * 10 + 2", "last := 1 * 10 + 2",
                                                 "last := 0 * 10 + 3", "last := 1 * 10 + 3"}));
    // The index is that of the edge as declared, shared by all its copies. The edge with the empty
    // range keeps number 1 although it has no copies, so the next one is 2.
    EXPECT_EQ(edges[4]->index, 2);
    EXPECT_EQ(edges[7]->guardText, "a[3] == 0");
    StateHolder state(m.system->getInitialState());
    // The third copy has i = 0 and j = 3, hence 0 * 10 + 3 = 3.
    edges[2]->applyUpdate(*state);
    EXPECT_EQ(m.value(state.get(), "last"), 3);
    // Copies of the third declared edge start at 4, so this one has k = 2 and writes 3 to a[2].
    // That turns off its own guard, while the copy for k = 3 looks at another cell and stays
    // enabled.
    edges[6]->applyUpdate(*state);
    EXPECT_EQ(m.value(state.get(), "a[2]"), 3);
    EXPECT_FALSE(edges[6]->testGuard(*state));
    EXPECT_TRUE(edges[7]->testGuard(*state));
}

TEST(Network, ChannelArraysAndPriorities) {
    CompiledModel m = compileModel(
        "int[0,2] i; chan c[3]; chan d; urgent chan u;\n"
        "chan priority d < c < default;\n"
        "process P() { state A; init A; trans A -> A { sync c[i]!; }, A -> A { sync c[1]?; }; }\n"
        "process Q(const int[0,1] q) { state A; init A; }\n"
        "system P < Q;");
    const auto& edges = m.system->processes[0]->edges;
    // The index i is only known at run time, so the set holds the ids of all three elements of c.
    // With i at its initial 0, evaluating the synchronisation picks id 1.
    EXPECT_EQ(edges[0]->channelIds, (std::set<int32_t>{1, 2, 3}));
    EXPECT_EQ(edges[1]->channelIds, std::set<int32_t>{-2});
    StateHolder state(m.system->getInitialState());
    EXPECT_EQ(edges[0]->syncExpression->evaluate(state.get()), 1);
    EXPECT_TRUE(m.system->hasPriorities);
    std::vector<int32_t> levels;
    for (uint32_t k = 0; k < ChannelInfo::size(); ++k)
        levels.push_back(ChannelInfo::at(k).priority);
    EXPECT_EQ(m.system->defaultChannelPriority, 2);
    // Channels stand in order of declaration: the three elements of c, then d, then u. The
    // priority line puts d at 0, c at 1 and default at 2, and u, which it does not name, gets the
    // default.
    EXPECT_EQ(levels, (std::vector<int32_t>{1, 1, 1, 0, 2}));
    // Process levels also count up from the left of the system line, so P has 0 and Q has 1.
    EXPECT_EQ(m.system->processes[0]->priority, 0);
    // Members of a process set have the set's priority.
    EXPECT_EQ(m.system->processes[1]->name, "Q(0)");
    EXPECT_EQ(m.system->processes[1]->priority, 1);
    EXPECT_EQ(m.system->processes[2]->priority, 1);
}

TEST(Network, ProgressMeasuresAndUpdateHooks) {
    CompiledModel m = compileModel(
        "int[0,9] i = 2; int[0,9] g = 5; int[0,99] steps;\n"
        "before_update { steps++ }\n"
        "after_update { steps += 10 }\n"
        "process P() { state A; init A; trans A -> A { }; }\n"
        "system P; progress { i > 0 : i; g; }");
    const auto& measures = m.system->progressMeasures;
    ASSERT_EQ(measures.size(), 2u);
    StateHolder state(m.system->getInitialState());
    // The guard is optional: the measure g has none and its pointer stays empty, so it must be
    // tested before it is used.
    ASSERT_TRUE(measures[0].guard);
    EXPECT_EQ(measures[0].guard->evaluate(state.get()), 1);
    EXPECT_EQ(measures[0].measure->evaluate(state.get()), 2);
    EXPECT_FALSE(measures[1].guard);
    EXPECT_EQ(measures[1].measure->evaluate(state.get()), 5);
    // The hooks are run directly, without an edge: steps goes from 0 to 1 and then to 11.
    m.system->getBeforeUpdate()->evaluate(state.get());
    m.system->getAfterUpdate()->evaluate(state.get());
    EXPECT_EQ(m.value(state.get(), "steps"), 11);
}

}  // namespace
}  // namespace compiler_testing
