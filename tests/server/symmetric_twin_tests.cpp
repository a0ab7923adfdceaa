// Symmetry reduction never changes a verdict: random networks of scalarset
// members (tests/server/symmetric_network.h) answer every query as their
// plain twins, the same networks with the scalarset written as an integer
// range, which no search reduces. Without a trace a network with a
// scalarset is searched over representatives, whose clocks and variables
// are the state's renamed; the networks draw what such a search must keep
// closed under the renamings: differences of clocks compared with
// variables in guards and queries (split along the values the search
// meets), counters stepped past the network's scale in functions and
// inline (bounded by the values an exploration of the network finds), and
// a variable of the scalarset's type starting at the first element, which
// leaves the states reached unsymmetric. Every query kind, under every
// order, with reuse on and off, and the trace options, under which the
// reduction is off.
//
// A failure prints the seed, which alone rebuilds the network
// (drawSymmetricNetwork), the query and the setting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/server/query_answers.h"
#include "tests/server/server_process.h"
#include "tests/server/symmetric_network.h"

namespace {

const char* const kServer = TESSEL_SERVER_PATH;

// Searches in the sanitizer build are far slower: it asks a few networks.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t kGroups = 2;
#else
constexpr std::uint32_t kGroups = 16;
#endif
constexpr std::uint32_t kNetworksPerGroup = 5;

struct Setting {
    int order;  // 0 breadth first, 1 depth first, 2 random depth first
    int trace;  // 0 none (reduced), 1 some, 3 fastest
    int reuse;
};

// Without a trace under every order, reuse on and off in turn; then some
// trace and the fastest, where nothing is reduced.
const std::vector<Setting> kSettings = {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {0, 0, 1},
                                        {1, 0, 0}, {2, 0, 1}, {0, 1, 1}, {2, 3, 0}};

std::string describe(const Setting& s) {
    return "order " + std::to_string(s.order) + ", trace " + std::to_string(s.trace) +
           ", reuse " + std::to_string(s.reuse);
}

// Every other network starts with the traces, so that what the searches
// learn of the network first is learnt without reduction.
std::vector<Setting> settingsFor(std::uint32_t seed) {
    std::vector<Setting> settings = kSettings;
    if (seed % 2 == 1) std::rotate(settings.begin(), settings.end() - 2, settings.end());
    return settings;
}

// Every setting in turn, each followed by every query.
std::string sessionOf(const SymmetricNetwork& network, const std::vector<Setting>& settings,
                      bool scalarset) {
    std::string input = "newXMLSystem2\n" + network.document(scalarset) + ".\n";
    for (const Setting& s : settings) {
        input += "setOptions\norder " + std::to_string(s.order) + "\ntrace " +
                 std::to_string(s.trace) + "\nreuse " + std::to_string(s.reuse) + "\n.\n";
        for (const std::string& query : network.queries) input += "modelCheck\n" + query + "\n.\n";
    }
    return input;
}

class SymmetricTwins : public testing::TestWithParam<std::uint32_t> {};

TEST_P(SymmetricTwins, AnswerEveryQueryAsThePlainTwin) {
    for (std::uint32_t n = 0; n < kNetworksPerGroup; ++n) {
        const std::uint32_t seed = GetParam() * kNetworksPerGroup + n + 1;
        const SymmetricNetwork network = drawSymmetricNetwork(seed);
        const std::string context = "seed " + std::to_string(seed) + "\n" + network.document(true);
        const std::vector<Setting> settings = settingsFor(seed);
        const ServerRun twin = runServer(kServer, sessionOf(network, settings, false));
        const ServerRun symmetric = runServer(kServer, sessionOf(network, settings, true));
        ASSERT_EQ(twin.status, 0) << context;
        ASSERT_EQ(symmetric.status, 0) << context;
        const std::vector<QueryAnswer> plain = queryAnswers(twin.output);
        const std::vector<QueryAnswer> reduced = queryAnswers(symmetric.output);
        const std::size_t queries = network.queries.size();
        ASSERT_EQ(plain.size(), settings.size() * queries) << context << twin.output;
        ASSERT_EQ(reduced.size(), plain.size()) << context << symmetric.output;
        for (std::size_t k = 0; k < plain.size(); ++k) {
            const Setting& setting = settings[k / queries];
            const std::size_t q = k % queries;
            const std::string where = network.queries[q] + ", " + describe(setting) + ", " + context;
            // The fastest trace is refused alike where a clock difference
            // is compared.
            if (plain[k].verdict == '?') {
                EXPECT_EQ(setting.trace, 3) << plain[k].error << ", " << where;
                EXPECT_EQ(reduced[k].error, plain[k].error) << where;
                continue;
            }
            ASSERT_TRUE(plain[k].verdict == 'T' || plain[k].verdict == 'F')
                << plain[k].verdict << plain[k].error << ", " << where;
            EXPECT_EQ(reduced[k].verdict, plain[k].verdict) << reduced[k].error << ", " << where;
            // The twin's verdict is the same under every setting.
            EXPECT_EQ(plain[k].verdict, plain[q].verdict) << "the twin alone differs, " << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, SymmetricTwins, testing::Range(std::uint32_t{0}, kGroups));

}  // namespace
