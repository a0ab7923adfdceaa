// Random networks whose clocks are compared with variables in guards,
// invariants and queries, the variables declared three ways: over the few
// values they hold (where the analysis of stored values is exact, every
// value's constants are the network's own, and no exploration of values
// runs), over a wide range and as plain int, every store written so that
// the analysis takes the whole declared range, in half the networks through
// functions. Declared wide, the clock bounds take the values the exploration
// of the network's discrete part finds. No declaration changes a verdict
// under any order or trace option, with symmetry reduction (no trace) or
// without, with reuse or without; shortest traces are as long and fastest
// traces as fast as the narrow declaration's, every trace is followed
// through getTransitions, and networks the explicit exploration handles
// answer as it does. Two of three networks turn a process into a set of
// scalarset members, each with a clock compared with a variable of its own;
// in one of five, difference guards read variables as well.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench/unbounded_counter_models.h"
#include "tests/server/network_oracle.h"
#include "tests/server/random_network.h"
#include "tests/server/replayed_session.h"
#include "tests/server/search_setting.h"

namespace {

using test_setting::describe;
using test_setting::optionsOf;
using test_setting::Setting;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t kNetworks = 3;
#else
constexpr std::uint32_t kNetworks = 40;
#endif
// Networks on which constants that followed the values a search met gave
// fastest traces slower than the least time (63, 66), another verdict under
// symmetry reduction (95) and another leads-to verdict (143). The sanitizer
// build, where a search is far slower, asks the first few networks only.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t kOnceWrong[] = {95};
// The session of two symmetric members expands some 100,000 states.
constexpr bool kCostlySessions = false;
#else
constexpr std::uint32_t kOnceWrong[] = {63, 66, 95, 143};
constexpr bool kCostlySessions = true;
#endif

// Narrow first: the answers every other declaration must give.
const char* const kDeclarations[] = {"int[0,3]", "int[-100000,100000]", "int"};

struct Asked {
    std::string text;
    // What the explicit exploration is asked: whether a state meets these
    // atoms, as the query's E<> or A[] ! asks; empty when it is not asked.
    std::vector<StateAtom> atoms;
    bool existential = false;
    // A reachability query (E<> or A[]), whose shortest trace's length is
    // compared, and one of locations alone, whose fastest trace's least
    // time is compared too.
    bool reachability = false;
    bool locationsOnly = false;
};

// A process's member as a query names it, inside a quantifier over a
// scalarset member when `member` is the bound name.
std::string memberOf(const RandomNetwork& network, int p, const std::string& member) {
    const RandomNetwork::Process& process = network.processes[p];
    if (process.members <= 1) return process.name;
    return process.name + "(" + member + ")";
}

// `body` with the process's members named through `i`: a quantifier for a
// scalarset, the first member otherwise.
std::string quantified(const RandomNetwork& network, int p, const std::string& body) {
    const RandomNetwork::Process& process = network.processes[p];
    if (!process.scalarset) return body;
    return "exists (i : " + process.name + "_id) (" + body + ")";
}

std::string memberName(const RandomNetwork& network, int p) {
    return network.processes[p].scalarset ? "i" : "0";
}

// A clock the process sees compared with a variable it sees, as written in
// a query on the process; empty when the network has no such pair.
std::string clockAgainstVariable(const RandomNetwork& network, int p, std::uint32_t seed,
                                 StateAtom& atom) {
    std::vector<int> clocks;
    for (int c = 0; c < static_cast<int>(network.clocks.size()); ++c) {
        if (network.clocks[c].owner < 0 || network.clocks[c].owner == p) clocks.push_back(c);
    }
    std::vector<int> variables;
    for (int v = 0; v < static_cast<int>(network.variables.size()); ++v) {
        if (network.variables[v].owner < 0 || network.variables[v].owner == p) {
            variables.push_back(v);
        }
    }
    if (clocks.empty()) return "";
    const int c = clocks[seed % clocks.size()];
    const int v = variables[(seed / 2) % variables.size()];
    const bool below = seed % 3 != 0;
    atom = StateAtom{StateAtom::Kind::Clock};
    atom.clock = {
        c, -1, below ? RandomNetwork::Comparison::Greater : RandomNetwork::Comparison::Less, 0, v};
    const std::string member = memberOf(network, p, memberName(network, p));
    auto named = [&](const std::string& name, int owner) {
        return owner < 0 ? name : member + "." + name;
    };
    return named(network.clocks[c].name, network.clocks[c].owner) + (below ? " >= " : " <= ") +
           named(network.variables[v].name, network.variables[v].owner);
}

std::vector<Asked> queriesOf(const RandomNetwork& network, std::uint32_t seed) {
    std::vector<Asked> queries;
    std::vector<std::string> locations;
    for (int p = 0; p < static_cast<int>(network.processes.size()); ++p) {
        const RandomNetwork::Process& process = network.processes[p];
        const std::string member = memberOf(network, p, memberName(network, p));
        for (int l = 0; l < static_cast<int>(process.locations.size()); ++l) {
            const std::string at = member + "." + process.locations[l].name;
            locations.push_back(quantified(network, p, at));
            StateAtom there{StateAtom::Kind::At};
            there.process = p;
            there.location = l;
            const bool existential = (seed + p + l) % 2 == 0;
            queries.push_back({(existential ? "E<> " : "A[] !") + quantified(network, p, at),
                               {there},
                               existential,
                               true,
                               true});
            StateAtom compared;
            const std::string clockAtom =
                clockAgainstVariable(network, p, seed + 7 * p + l, compared);
            if (clockAtom.empty()) continue;
            const bool second = (seed + l) % 2 == 0;
            queries.push_back({(second ? "E<> (" : "A[] !(") +
                                   quantified(network, p, at + " && " + clockAtom) + ")",
                               {there, compared},
                               second,
                               true,
                               false});
        }
    }
    queries.push_back({"E<> deadlock", {}, true, true, false});
    const std::size_t n = locations.size();
    queries.push_back({"A<> " + locations[seed % n]});
    queries.push_back({"E[] !" + locations[(seed + 1) % n]});
    queries.push_back({locations[(seed + 2) % n] + " --> " + locations[(seed + 3) % n]});
    // A leads-to whose sides compare clocks with variables.
    StateAtom unused;
    const int p = static_cast<int>(seed % network.processes.size());
    const std::string left = clockAgainstVariable(network, p, seed, unused);
    const std::string right = clockAgainstVariable(network, p, seed + 1, unused);
    if (!left.empty()) {
        const std::string member = memberOf(network, p, memberName(network, p));
        const std::string at = member + "." + network.processes[p].locations[0].name;
        queries.push_back(
            {quantified(network, p, at + " && " + left) + " --> " + quantified(network, p, right)});
    }
    return queries;
}

// The lower bound of clock `clock` in a state's zone, which may be written
// as a minimal constraint system: records i, j, the bound with its lowest
// bit inverted (2c for "<= c", 2c + 1 for "< c"), closed here.
int lowerBoundOf(const ReplayedSession::StateText& state, int clock) {
    static constexpr long kNone = 1L << 40;
    std::size_t k = 0;
    while (k < state.size() && state[k] != ".") ++k;
    std::vector<std::vector<long>> bounds;
    auto at = [&bounds](std::size_t i, std::size_t j) -> long& {
        const std::size_t n = std::max({bounds.size(), i + 1, j + 1});
        if (n > bounds.size()) {
            for (std::vector<long>& row : bounds) row.resize(n, kNone);
            bounds.resize(n, std::vector<long>(n, kNone));
        }
        return bounds[i][j];
    };
    at(0, static_cast<std::size_t>(clock)) = 0;
    for (++k; k + 3 < state.size() && state[k] != "."; k += 4) {
        at(std::stoul(state[k]), std::stoul(state[k + 1])) = std::atol(state[k + 2].c_str()) >> 1;
    }
    const std::size_t n = bounds.size();
    for (std::size_t m = 0; m < n; ++m) {
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) {
                bounds[i][j] = std::min(bounds[i][j], bounds[i][m] + bounds[m][j]);
            }
        }
    }
    return static_cast<int>(-bounds[0][static_cast<std::size_t>(clock)]);
}

// Every order under every trace option (the fastest only without
// difference constraints), reuse on and off.
std::vector<Setting> settingsOf(const RandomNetwork& network) {
    std::vector<Setting> settings;
    const int traces = network.hasDifferenceConstraint() ? 2 : 3;
    for (int trace = 0; trace <= traces; ++trace) {
        for (int order = 0; order <= 2; ++order) {
            settings.push_back({order, order == 1 ? 0 : 1, 1, trace, (trace + order) % 2, 0});
        }
    }
    return settings;
}

TEST(ExploredValueVerdicts, RandomNetworksAnswerAlikeUnderEveryDeclarationAndSetting) {
    std::vector<std::uint32_t> seeds;
    for (std::uint32_t seed = 1; seed <= kNetworks; ++seed) seeds.push_back(seed);
    seeds.insert(seeds.end(), std::begin(kOnceWrong), std::end(kOnceWrong));
    for (const std::uint32_t seed : seeds) {
        RandomNetwork network = generateRandomNetwork(seed);
        const bool priorities = seed % 4 == 1;
        if (priorities) addRandomPriorities(network, seed);
        // Most guards that compare one clock with a constant read a
        // (global) variable instead.
        const auto globals = static_cast<std::uint32_t>(network.variables.size());
        for (RandomNetwork::Process& process : network.processes) {
            for (RandomNetwork::Edge& edge : process.edges) {
                for (RandomNetwork::ClockConstraint& c : edge.clockGuard) {
                    if (c.other >= 0 || c.variable >= 0 || c.call) continue;
                    if ((seed + static_cast<std::uint32_t>(edge.source)) % 3 == 0) continue;
                    c.variable =
                        static_cast<int>((seed + static_cast<std::uint32_t>(c.clock)) % globals);
                }
            }
        }
        network.wideVariables = true;
        // Some difference guards read variables too.
        if (seed % 5 == 4) boundDifferencesByVariables(network, seed);
        if (seed % 3 != 0) addSymmetricSet(network, seed);
        network.storesThroughFunctions = seed % 2 == 0;
        network.timeClock = true;
        bool exact = !priorities;
        for (const RandomNetwork::Process& process : network.processes) {
            exact = exact && process.members == 1;
        }
        const int now = 1 + static_cast<int>(std::count_if(
                                network.clocks.begin(), network.clocks.end(),
                                [](const RandomNetwork::Clock& c) { return c.owner < 0; }));
        const std::vector<Asked> queries = queriesOf(network, seed);
        const std::vector<Setting> settings = settingsOf(network);
        // By query: the narrow declaration's verdict, and by setting its
        // shortest length and least time.
        std::vector<char> expected;
        std::vector<std::vector<int>> measured(queries.size(), std::vector<int>(4, -1));
        for (const char* declaration : kDeclarations) {
            network.wideType = declaration;
            const std::string model = network.toXml();
            ReplayedSession session(model);
            ASSERT_TRUE(session.loaded()) << "seed " << seed << "\n" << model;
            for (const Setting& setting : settings) {
                session.setOptions(optionsOf(setting));
                for (std::size_t q = 0; q < queries.size(); ++q) {
                    const ReplayedSession::Answer answer = session.check(queries[q].text);
                    const std::string where = "seed " + std::to_string(seed) + ", " + declaration +
                                              ", " + queries[q].text + ", " + describe(setting) +
                                              "\n" + model;
                    ASSERT_TRUE(answer.verdict == 'T' || answer.verdict == 'F')
                        << answer.verdict << answer.error << ", " << where;
                    if (expected.size() == q) expected.push_back(answer.verdict);
                    EXPECT_EQ(answer.verdict, expected[q]) << where;
                    if (!answer.traced) continue;
                    EXPECT_EQ(session.replay(answer), "") << where;
                    // Traces of least length or time, in the first search
                    // order asked (breadth first), then in every other.
                    int cost = -1;
                    if (!queries[q].reachability) continue;
                    if (setting.trace == 2) cost = static_cast<int>(answer.steps.size());
                    if (setting.trace == 3 && queries[q].locationsOnly) {
                        cost = lowerBoundOf(
                            answer.steps.empty() ? answer.initial : answer.steps.back().state, now);
                    }
                    if (cost < 0) continue;
                    int& least = measured[q][setting.trace];
                    if (least < 0) least = cost;
                    EXPECT_EQ(cost, least) << "trace " << setting.trace << " costs, " << where;
                }
            }
        }
        if (!exact) continue;
        const NetworkOracle oracle(network);
        for (std::size_t q = 0; q < queries.size(); ++q) {
            if (queries[q].atoms.empty()) continue;
            const bool reachable = oracle.reachable(queries[q].atoms);
            EXPECT_EQ(expected[q], reachable == queries[q].existential ? 'T' : 'F')
                << "seed " << seed << ", " << queries[q].text << ", explicit exploration";
        }
    }
}

// Counters set in functions, stepped, or never stepped at all, whose
// stores the analysis cannot bound, so that their declared range alone
// would give the clocks they are compared with its constants: under
// symmetry reduction, in a leads-to search, for fastest traces and in
// liveness searches, each answers under every declaration as with the
// values the network gives it, the fastest traces as fast.
TEST(ExploredValueVerdicts, CountersTheAnalysisCannotBoundAnswerAsTheirValues) {
    using unbounded_counter_models::Session;
    for (const Session model : unbounded_counter_models::kSessions) {
        if (!kCostlySessions && model == Session::SymmetricTwoMembers) continue;
        for (const std::string& type : {unbounded_counter_models::sessionNarrowType(model),
                                        std::string("int"), std::string("int[-100000,100000]")}) {
            const std::string document = unbounded_counter_models::sessionDocument(model, type);
            for (const unbounded_counter_models::SessionQuery& row :
                 unbounded_counter_models::sessionQueries(model)) {
                SCOPED_TRACE(std::string(unbounded_counter_models::nameOf(model)) + ", " + type +
                             ", " + row.query + ", trace " + std::to_string(row.trace));
                ReplayedSession session(document);
                ASSERT_TRUE(session.loaded());
                session.setOptions(optionsOf({0, 1, 1, row.trace, 1, 0}));
                const ReplayedSession::Answer answer = session.check(row.query);
                EXPECT_EQ(answer.verdict, row.verdict) << answer.error;
                if (row.timeClock < 0) continue;
                ASSERT_TRUE(answer.traced);
                EXPECT_EQ(lowerBoundOf(answer.steps.back().state, row.timeClock), row.time);
                EXPECT_EQ(session.replay(answer), "");
            }
        }
    }
}

}  // namespace
