// Reachability under priorities. A transition of lower priority fires only
// where no transition of higher priority is enabled, so a guard x >= c of
// the higher one bounds the lower one by x < c: an extrapolation (or a
// covering by simulation) that keeps c only as a lower bound of x forgets
// where the lower one is blocked, and lets it fire. The verdicts are asked
// through the server's commands under every order, trace and normalisation,
// and every trace is followed through getTransitions, which applies the
// priorities to exact zones: a step it does not offer was never possible.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "server/checker_options.h"
#include "tests/server/random_network.h"
#include "tests/server/replayed_session.h"
#include "tests/server/search_setting.h"

namespace {

using test_setting::Setting;
using test_setting::describe;
using test_setting::optionsOf;

bool existential(const std::string& query) {
    return query.rfind("E<>", 0) == 0;
}

// Whether a setting may answer `answer` where the exact verdict is
// `verdict`: an exact representation gives the verdict; bit-state hashing is
// sure only of a state it found, the convex hull only of a state it did not
// find.
bool admissible(const std::string& query, char verdict, const Setting& s, char answer) {
    const bool found = existential(query) == (verdict == 'T');
    switch (s.representation) {
        case 2:
            return found ? (answer == verdict || answer == 'M') : answer == 'M';
        case 3:
            return found ? answer == 'M' : (answer == verdict || answer == 'M');
        default:
            return answer == verdict;
    }
}

// Every order, trace and normalisation together; the representations,
// reductions and reuse go round with them.
std::vector<Setting> everySetting() {
    std::vector<Setting> settings;
    int k = 0;
    for (int order = 0; order < 3; ++order) {
        for (int trace = 0; trace < 4; ++trace) {
            for (int normalisation = 0; normalisation < 5; ++normalisation, ++k) {
                settings.push_back({order, k % 4, k % 3, trace, k % 2, normalisation});
            }
        }
    }
    return settings;
}

// Asks each query under the setting, and follows each trace the answer gives
// through getTransitions.
void expectVerdicts(ReplayedSession& session, const Setting& setting, const std::string& query,
                    char verdict) {
    session.setOptions(optionsOf(setting));
    const ReplayedSession::Answer answer = session.check(query);
    EXPECT_TRUE(admissible(query, verdict, setting, answer.verdict))
        << query << ": " << answer.verdict << " " << answer.error << ", " << describe(setting);
    if (answer.verdict != 'T' && answer.verdict != 'F') return;
    const bool found = existential(query) == (answer.verdict == 'T');
    EXPECT_EQ(answer.traced, setting.trace != 0 && found) << query << ", " << describe(setting);
    if (answer.traced) {
        EXPECT_EQ(session.replay(answer), "") << query << ", " << describe(setting);
    }
}

std::string location(const std::string& id, const std::string& name,
                     const std::string& invariant = "") {
    std::string text = "<location id=\"" + id + "\"><name>" + name + "</name>";
    if (!invariant.empty()) text += "<label kind=\"invariant\">" + invariant + "</label>";
    return text + "</location>\n";
}

std::string transition(const std::string& source, const std::string& target,
                       const std::string& guard, const std::string& sync = "",
                       const std::string& assignment = "") {
    std::string text =
        "<transition><source ref=\"" + source + "\"/><target ref=\"" + target + "\"/>";
    if (!guard.empty()) text += "<label kind=\"guard\">" + guard + "</label>";
    if (!sync.empty()) text += "<label kind=\"synchronisation\">" + sync + "</label>";
    if (!assignment.empty()) text += "<label kind=\"assignment\">" + assignment + "</label>";
    return text + "</transition>\n";
}

// Q reaches q0 at x >= 6 and sets v; its loop on q0 (x >= 5) is then always
// enabled and always blocks P, which needs v == 1.
std::string processPriorityModel() {
    return "<nta><declaration>clock x; int v = 0;</declaration>\n"
           "<template><name>P</name>\n" +
           location("p0", "p0") + location("pg", "pg") + "<init ref=\"p0\"/>\n" +
           transition("p0", "pg", "v == 1") + "</template>\n<template><name>Q</name>\n" +
           location("qs", "qs") + location("q0", "q0") + "<init ref=\"qs\"/>\n" +
           transition("qs", "q0", "x &gt;= 6", "", "v = 1") + transition("q0", "q0", "x &gt;= 5") +
           "</template>\n<system>system P &lt; Q;</system></nta>\n";
}

// P reaches L at x >= 3, where b! (x > 0) is always enabled and blocks a!.
// The invariant x <= 10 on L, which blocks nothing, gives x an upper bound.
std::string channelPriorityModel(bool invariant) {
    return "<nta><declaration>chan a, b; chan priority a &lt; b; clock x;</declaration>\n"
           "<template><name>P</name>\n" +
           location("init", "Init") + location("l", "L", invariant ? "x &lt;= 10" : "") +
           location("good", "Good") + location("bad", "Bad") + "<init ref=\"init\"/>\n" +
           transition("init", "l", "x &gt;= 3") + transition("l", "good", "x &gt; 0", "b!") +
           transition("l", "bad", "", "a!") + "</template>\n<template><name>Q</name>\n" +
           location("q", "Q0") + "<init ref=\"q\"/>\n" + transition("q", "q", "", "a?") +
           transition("q", "q", "", "b?") + "</template>\n<system>system P, Q;</system></nta>\n";
}

struct VerdictRow {
    const char* query;
    char verdict;
};

TEST(PriorityVerdicts, HigherGuardsBlockUnderEveryOption) {
    struct Case {
        const char* name;
        std::string model;
        std::vector<VerdictRow> rows;
    };
    const Case cases[] = {
        {"process priority",
         processPriorityModel(),
         {
             {"E<> P.pg", 'F'},
             {"A[] !P.pg", 'T'},
             {"E<> Q.q0 && v == 1", 'T'},
             {"E<> Q.q0 && x >= 9", 'T'},
             {"A[] !(P.p0 && Q.q0 && x < 6)", 'T'},
         }},
        {"channel priority",
         channelPriorityModel(false),
         {{"E<> P.Bad", 'F'},
          {"A[] !P.Bad", 'T'},
          {"E<> P.Good", 'T'},
          {"E<> P.L && x > 12", 'T'}}},
        {"channel priority, unused invariant",
         channelPriorityModel(true),
         {{"E<> P.Bad", 'F'},
          {"A[] !P.Bad", 'T'},
          {"E<> P.Good", 'T'},
          {"E<> P.L && x > 12", 'F'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayedSession session(c.model);
        ASSERT_TRUE(session.loaded());
        for (const Setting& setting : everySetting()) {
            for (const VerdictRow& row : c.rows) {
                expectVerdicts(session, setting, row.query, row.verdict);
            }
        }
    }
}

// Random networks with priorities of either kind or both (with urgency,
// broadcast channels, process sets and calls in guards): every reachability
// verdict of the search the options choose by default (lower/upper
// extrapolation, covering by simulation) and of the lower/upper
// extrapolation asked for must be that of the search by the largest
// constants with inclusion, and every trace must replay. The networks are
// dealt to shards, each its own test, so CTest can spread them over the
// cores.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t kNetworksPerShard = 25;
#else
constexpr std::uint32_t kNetworksPerShard = 300;
#endif
constexpr std::uint32_t kShards = 4;

const Setting kReference = {0, 0, 0, 0, 0, 2};

const Setting kDefaultPaths[] = {
    {0, 1, 1, 0, 1, 0}, {1, 0, 0, 1, 0, 0}, {2, 1, 2, 2, 1, 0}, {0, 0, 1, 3, 0, 0},
    {1, 1, 2, 1, 1, 3}, {0, 2, 0, 1, 0, 0}, {1, 3, 1, 0, 1, 0}, {2, 0, 0, 1, 0, 3},
};

// Each location, alone, past the model's constants (where only the query
// tells clock values apart) and next to a variable's value.
std::vector<std::string> networkQueries(const RandomNetwork& network, std::uint32_t seed) {
    std::vector<std::string> queries;
    for (std::size_t p = 0; p < network.processes.size(); ++p) {
        const RandomNetwork::Process& process = network.processes[p];
        for (std::size_t l = 0; l < process.locations.size(); ++l) {
            const int member = static_cast<int>((seed + l) % process.members);
            const std::string at = network.processReference(static_cast<int>(p), member) + "." +
                                   process.locations[l].name;
            queries.push_back((p + l) % 2 == 0 ? "E<> " + at : "A[] !" + at);
            const int c = static_cast<int>((seed + p * 3 + l) % network.clocks.size());
            const int bound = RandomNetwork::kMaxConstant + 1 + static_cast<int>((seed + l) % 2);
            queries.push_back("E<> " + at + " && " + network.clockReference(c, member) +
                              " >= " + std::to_string(bound));
            const RandomNetwork::Variable& v =
                network.variables[(seed + p + l) % network.variables.size()];
            queries.push_back("A[] !(" + at + " && " + v.name + " == " +
                              std::to_string(static_cast<int>((seed + l) % (v.max + 1))) + ")");
        }
    }
    return queries;
}

class RandomPriorityVerdicts : public testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomPriorityVerdicts, AgreeWithTheLargestConstants) {
    std::uint32_t failedNetworks = 0;
    const std::uint32_t first = 1 + GetParam() * kNetworksPerShard;
    for (std::uint32_t seed = first; seed < first + kNetworksPerShard; ++seed) {
        RandomNetwork network = generateRandomNetwork(seed);
        addRandomPriorities(network, seed);
        const std::string model = network.toXml();
        ReplayedSession session(model);
        ASSERT_TRUE(session.loaded()) << "seed " << seed << "\n" << model;
        const std::vector<std::string> queries = networkQueries(network, seed);
        std::vector<char> expected;
        Setting reference = kReference;
        // Difference constraints are kept apart by the split normalisation,
        // which also extrapolates by the largest constants.
        if (network.hasDifferenceConstraint()) reference.normalisation = 1;
        session.setOptions(optionsOf(reference));
        for (const std::string& query : queries) {
            const ReplayedSession::Answer answer = session.check(query);
            ASSERT_TRUE(answer.verdict == 'T' || answer.verdict == 'F')
                << "seed " << seed << ", " << query << ": " << answer.verdict << answer.error
                << "\n"
                << model;
            expected.push_back(answer.verdict);
        }
        bool failed = false;
        for (std::size_t k = 0; k < 2; ++k) {
            Setting setting = kDefaultPaths[(seed * 2 + k) % std::size(kDefaultPaths)];
            // The fastest trace is refused for difference constraints.
            if (setting.trace == 3 && network.hasDifferenceConstraint()) setting.trace = 2;
            // Lower/upper extrapolation across difference constraints is
            // only an over-approximation.
            if (setting.normalisation == 3 && network.hasDifferenceConstraint()) {
                setting.normalisation = 0;
            }
            session.setOptions(optionsOf(setting));
            for (std::size_t q = 0; q < queries.size(); ++q) {
                const ReplayedSession::Answer answer = session.check(queries[q]);
                const std::string where =
                    "seed " + std::to_string(seed) + ", " + queries[q] + ", " + describe(setting);
                if (!admissible(queries[q], expected[q], setting, answer.verdict)) {
                    failed = true;
                    ADD_FAILURE() << where << ": " << answer.verdict << answer.error
                                  << ", largest constants " << expected[q] << "\n"
                                  << model;
                }
                if (answer.traced) {
                    const std::string replayed = session.replay(answer);
                    if (!replayed.empty()) {
                        failed = true;
                        ADD_FAILURE() << where << ": " << replayed << model;
                    }
                }
            }
        }
        if (failed) ++failedNetworks;
    }
    EXPECT_EQ(failedNetworks, 0u) << "of " << kNetworksPerShard << " networks";
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomPriorityVerdicts, testing::Range(0u, kShards));

}  // namespace
