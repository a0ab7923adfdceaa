// Random networks whose difference guards read variables, declared three
// ways: over the few values the variables hold, over a wide range, and as
// plain int, every store written so that the compiler takes the whole
// declared range. A bound splits along the values the search meets, so the
// declaration changes no verdict under any order: each is that of the
// narrow declaration under breadth-first order (and, in a network without
// priorities or process sets, that of the explicit exploration), and every
// trace is followed through getTransitions. The networks draw urgency,
// committed locations, broadcast channels, priorities, process sets and
// calls as their generators allow, and the queries ask reachability,
// deadlock, liveness and leads-to. In most networks the clocks of those
// guards are compared with nothing else, so that a first search, which
// knows no constant of theirs, explores far coarser than the network.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/server/network_oracle.h"
#include "tests/server/random_network.h"
#include "tests/server/replayed_session.h"
#include "tests/server/search_setting.h"

namespace {

using test_setting::Setting;
using test_setting::describe;
using test_setting::optionsOf;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t kNetworks = 3;
#else
constexpr std::uint32_t kNetworks = 14;
#endif

// Narrow (every variable's values are within [0, 3]), wide, and plain int.
const char* const kDeclarations[] = {"int[0,3]", "int[-100000,100000]", "int"};

// Every order, with the trace options that keep a trace store or not.
const Setting kSettings[] = {
    {0, 0, 1, 0, 0, 0},
    {1, 1, 0, 1, 0, 0},
    {2, 0, 2, 0, 0, 0},
    {2, 1, 1, 2, 0, 0},
};

// The clocks that a difference guard reading a variable compares lose every
// other constraint: a first search knows no constant of theirs and splits
// along no difference, and its extrapolation joins valuations that only
// those guards tell apart.
void freeDifferenceClocks(RandomNetwork& network) {
    std::set<int> freed;
    for (const RandomNetwork::Process& process : network.processes) {
        for (const RandomNetwork::Edge& edge : process.edges) {
            for (const RandomNetwork::ClockConstraint& c : edge.clockGuard) {
                if (c.other < 0 || c.variable < 0) continue;
                freed.insert(c.clock);
                freed.insert(c.other);
            }
        }
    }
    auto freedConstraint = [&freed](const RandomNetwork::ClockConstraint& c) {
        return c.other < 0 && freed.count(c.clock) != 0;
    };
    for (RandomNetwork::Process& process : network.processes) {
        for (RandomNetwork::Location& location : process.locations) {
            std::erase_if(location.invariant, freedConstraint);
        }
        for (RandomNetwork::Edge& edge : process.edges) {
            std::erase_if(edge.clockGuard, freedConstraint);
        }
    }
}

struct Asked {
    std::string text;
    // What the explicit exploration is asked, when it decides the query:
    // whether a state meets these atoms, as the query's E<> or A[] ! asks.
    std::vector<StateAtom> atoms;
};

std::vector<Asked> queriesOf(const RandomNetwork& network, std::uint32_t seed) {
    std::vector<Asked> queries;
    std::vector<std::string> locations;
    for (std::size_t p = 0; p < network.processes.size(); ++p) {
        const RandomNetwork::Process& process = network.processes[p];
        for (std::size_t l = 0; l < process.locations.size(); ++l) {
            const std::string at = network.processReference(static_cast<int>(p)) + "." +
                                   process.locations[l].name;
            locations.push_back(at);
            StateAtom there{StateAtom::Kind::At};
            there.process = static_cast<int>(p);
            there.location = static_cast<int>(l);
            queries.push_back({((seed + p + l) % 2 == 0 ? "E<> " : "A[] !") + at, {there}});
            const std::size_t variable = (seed + p + l) % network.variables.size();
            const RandomNetwork::Variable& v = network.variables[variable];
            StateAtom value{StateAtom::Kind::Value};
            value.variable = static_cast<int>(variable);
            value.comparison = RandomNetwork::Comparison::Equal;
            value.constant = static_cast<int>((seed + l) % (v.max + 1));
            queries.push_back({"A[] !(" + at + " && " + v.name + " == " +
                                   std::to_string(value.constant) + ")",
                               {there, value}});
        }
    }
    queries.push_back({"E<> deadlock", {}});
    const std::size_t n = locations.size();
    queries.push_back({"A<> " + locations[seed % n], {}});
    queries.push_back({"E[] !" + locations[(seed + 1) % n], {}});
    queries.push_back({locations[(seed + 2) % n] + " --> " + locations[(seed + 3) % n], {}});
    return queries;
}

TEST(DeclaredRangeVerdicts, RandomNetworksAnswerAlikeUnderEveryDeclarationAndOrder) {
    std::uint32_t networks = 0;
    for (std::uint32_t seed = 1; networks < kNetworks; ++seed) {
        RandomNetwork network = generateRandomNetwork(seed);
        const bool priorities = seed % 2 == 0;
        if (priorities) addRandomPriorities(network, seed);
        if (!boundDifferencesByVariables(network, seed)) continue;
        if (seed % 3 != 0) freeDifferenceClocks(network);
        ++networks;
        bool setsOrPriorities = priorities;
        for (const RandomNetwork::Process& process : network.processes) {
            setsOrPriorities = setsOrPriorities || process.members > 1;
        }
        const std::vector<Asked> queries = queriesOf(network, seed);
        std::vector<char> expected;
        for (const char* declaration : kDeclarations) {
            network.wideType = declaration;
            const std::string model = network.toXml();
            ReplayedSession session(model);
            ASSERT_TRUE(session.loaded()) << "seed " << seed << "\n" << model;
            for (const Setting& setting : kSettings) {
                session.setOptions(optionsOf(setting));
                for (std::size_t q = 0; q < queries.size(); ++q) {
                    const ReplayedSession::Answer answer = session.check(queries[q].text);
                    const std::string where = "seed " + std::to_string(seed) + ", " +
                                              declaration + ", " + queries[q].text + ", " +
                                              describe(setting) + "\n" + model;
                    ASSERT_TRUE(answer.verdict == 'T' || answer.verdict == 'F')
                        << answer.verdict << answer.error << ", " << where;
                    if (expected.size() == q) expected.push_back(answer.verdict);
                    EXPECT_EQ(answer.verdict, expected[q]) << where;
                    if (answer.traced) EXPECT_EQ(session.replay(answer), "") << where;
                }
            }
        }
        if (setsOrPriorities) continue;
        const NetworkOracle oracle(network);
        for (std::size_t q = 0; q < queries.size(); ++q) {
            if (queries[q].atoms.empty()) continue;
            const bool reachable = oracle.reachable(queries[q].atoms);
            const bool existential = queries[q].text.rfind("E<>", 0) == 0;
            EXPECT_EQ(expected[q], reachable == existential ? 'T' : 'F')
                << "seed " << seed << ", " << queries[q].text << ", explicit exploration";
        }
    }
}

}  // namespace
