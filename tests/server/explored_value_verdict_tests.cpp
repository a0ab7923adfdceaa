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
// scalarset members, each with a clock compared with a variable of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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
constexpr std::uint32_t kNetworks = 12;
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
    atom.clock = {c, -1, below ? RandomNetwork::Comparison::Greater : RandomNetwork::Comparison::Less,
                  0, v};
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
            queries.push_back(
                {(second ? "E<> (" : "A[] !(") +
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

// The lower bound of clock `clock` in a state's zone (records i, j, the
// bound with its lowest bit inverted: 2c for "<= c", 2c + 1 for "< c").
int lowerBoundOf(const ReplayedSession::StateText& state, int clock) {
    std::size_t k = 0;
    while (k < state.size() && state[k] != ".") ++k;
    for (++k; k + 3 < state.size() && state[k] != "."; k += 4) {
        if (state[k] == "0" && std::atoi(state[k + 1].c_str()) == clock) {
            return -(std::atoi(state[k + 2].c_str()) >> 1);
        }
    }
    return 0;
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
    for (std::uint32_t seed = 1; seed <= kNetworks; ++seed) {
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
                    c.variable = static_cast<int>((seed + static_cast<std::uint32_t>(c.clock)) %
                                                  globals);
                }
            }
        }
        network.wideVariables = true;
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
                    const std::string where = "seed " + std::to_string(seed) + ", " +
                                              declaration + ", " + queries[q].text + ", " +
                                              describe(setting) + "\n" + model;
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
// liveness searches each answers as with the values the network gives it.
TEST(ExploredValueVerdicts, CountersTheAnalysisCannotBoundAnswerAsTheirValues) {
    const std::string symmetric =
        "<nta><declaration>typedef scalar[2] id_t;\nclock x[id_t];\nclock z;\nint v[id_t];\n"
        "void set(id_t i) { v[i] = 1000; }</declaration><template><name>P</name><parameter>"
        "const id_t i</parameter><location id='i0'><name>I</name></location><location "
        "id='a'><name>A</name></location><location id='b'><name>B</name></location><init "
        "ref='i0'/><transition><source ref='i0'/><target ref='a'/><label "
        "kind='assignment'>set(i)</label></transition><transition><source ref='a'/><target "
        "ref='b'/><label kind='guard'>x[i] &gt;= v[i]</label></transition></template>"
        "<system>system P;</system></nta>";
    auto leadsTo = [](const std::string& type) {
        return "<nta><declaration>clock y, z;\n" + type +
               " v = 0;\nvoid g() { v = v + 54; }</declaration><template><name>P0T</name>"
               "<location id='l0'><name>L0</name></location><init ref='l0'/><transition>"
               "<source ref='l0'/><target ref='l0'/><label kind='guard'>v &lt; 162</label>"
               "<label kind='assignment'>g()</label></transition></template><system>P0 = "
               "P0T();\nsystem P0;</system></nta>";
    };
    // The loop empties v at once; then y >= v holds at time 0.
    const std::string pastACounter =
        "<nta><declaration>clock y;\nint[0,257] v = 257;</declaration><template><name>P0T"
        "</name><location id='l0'><name>L0</name></location><location id='l1'><name>L1</name>"
        "</location><init ref='l0'/><transition><source ref='l0'/><target ref='l0'/><label "
        "kind='guard'>v &gt; 0</label><label kind='assignment'>v -= 257</label></transition>"
        "<transition><source ref='l0'/><target ref='l1'/><label kind='guard'>y &gt;= v"
        "</label></transition></template><system>P0 = P0T();\nsystem P0;</system></nta>";
    // G through B waits for x >= v (1000), through C for x >= 500.
    const std::string cheaperBranch =
        "<nta><declaration>clock x;\nint v = 0;\nvoid set() { v = 1000; }</declaration>"
        "<template><name>P</name><location id='i'><name>I</name><committed/></location>"
        "<location id='a'><name>A</name></location><location id='b'><name>B</name></location>"
        "<location id='c'><name>C</name></location><location id='g'><name>G</name></location>"
        "<init ref='i'/><transition><source ref='i'/><target ref='a'/><label "
        "kind='assignment'>set()</label></transition><transition><source ref='a'/><target "
        "ref='b'/><label kind='guard'>x &gt;= 300</label></transition><transition><source "
        "ref='b'/><target ref='g'/><label kind='guard'>x &gt;= v</label></transition>"
        "<transition><source ref='a'/><target ref='c'/><label kind='guard'>x &gt;= 500</label>"
        "</transition><transition><source ref='c'/><target ref='g'/></transition></template>"
        "<system>system P;</system></nta>";
    // a is stored only in a function no edge calls.
    const std::string neverStepped =
        "<nta><declaration>clock x1, x2, x3, x4;\nint a = 5000;\nvoid jump() { a = a + 500; }"
        "</declaration><template><name>P0</name><location id='p0'><name>L0</name></location>"
        "<location id='p1'><name>L1</name></location><init ref='p0'/><transition><source "
        "ref='p0'/><target ref='p1'/><label kind='guard'>x3 &lt; a</label></transition>"
        "<transition><source ref='p1'/><target ref='p0'/><label kind='assignment'>x1 = 0"
        "</label></transition></template><template><name>P1</name><location id='q0'><name>L0"
        "</name></location><location id='q1'><name>L1</name></location><init ref='q0'/>"
        "<transition><source ref='q0'/><target ref='q1'/></transition><transition><source "
        "ref='q1'/><target ref='q1'/><label kind='assignment'>x2 = 0</label></transition>"
        "</template><template><name>P2</name><location id='r0'><name>L0</name></location><init "
        "ref='r0'/><transition><source ref='r0'/><target ref='r0'/><label kind='guard'>x2 &lt; "
        "a</label><label kind='assignment'>x3 = 0</label></transition></template><template>"
        "<name>P3</name><location id='s0'><name>L0</name><label kind='invariant'>x1 &lt;= 4"
        "</label></location><location id='s3'><name>L3</name><label kind='invariant'>x1 &lt;= a"
        "</label></location><init ref='s0'/><transition><source ref='s0'/><target ref='s3'/>"
        "<label kind='guard'>x4 &lt; a</label><label kind='assignment'>x4 = 0</label>"
        "</transition></template><system>system P0, P1, P2, P3;</system></nta>";
    struct Row {
        std::string document;
        int trace;
        const char* query;
        char verdict;
        // The clock that is never reset, whose lower bound in the trace's
        // last state is the fastest trace's time; -1 when not asked.
        int timeClock;
        int time;
    };
    const Row rows[] = {
        {symmetric, 0, "E<> exists (i : id_t) (P(i).B && z < 1000)", 'F', -1, 0},
        {symmetric, 0, "A[] forall (i : id_t) !(P(i).B && z < 1000)", 'T', -1, 0},
        {symmetric, 1, "E<> exists (i : id_t) (P(i).B && z < 1000)", 'F', -1, 0},
        {leadsTo("int[0,288]"), 0, "z > v --> y > v", 'T', -1, 0},
        {leadsTo("int"), 0, "z > v --> y > v", 'T', -1, 0},
        {pastACounter, 3, "E<> P0.L1", 'T', 1, 0},
        {pastACounter, 3, "E<> (P0.L1 && y < 1)", 'T', -1, 0},
        {cheaperBranch, 3, "E<> P.G", 'T', 1, 500},
        {neverStepped, 0, "E[] true", 'T', -1, 0},
        {neverStepped, 0, "A<> false", 'F', -1, 0},
        {neverStepped, 0, "true --> false", 'F', -1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.query) + ", trace " + std::to_string(row.trace) + "\n" +
                     row.document);
        ReplayedSession session(row.document);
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

}  // namespace
