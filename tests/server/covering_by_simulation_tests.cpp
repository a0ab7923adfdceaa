// Covering by simulation never loses a reachable location: on the random
// networks of the verdict suite, searched in the checker itself, every
// location and every location next to a clock bound that the explicit
// exploration (tests/server/network_oracle.h) reaches is found, and nothing
// else is, under the orders and representations whose list covers a state
// when a stored zone simulates it under the extrapolation's lower and
// upper constants. The clock bounds go up to beyond the model's constants,
// where only the query's own constants tell zones apart.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench/whole_search.h"
#include "server/job.h"
#include "tests/server/network_oracle.h"
#include "tests/server/random_network.h"

namespace {

// The explicit exploration costs most of the time. Among these networks
// some lose a reachable location next to a clock bound when a stored zone
// with a lower upper bound is taken to simulate one with a higher (a
// witness through the reference clock missed).
constexpr std::uint32_t kFirstSeed = 300;
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t kNetworks = 12;
#else
constexpr std::uint32_t kNetworks = 60;
#endif

struct Setting {
    int order;
    int representation;
    int trace;
};

const Setting kSettings[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 0}};

std::string locationText(const RandomNetwork& network, int p, int l) {
    return network.processes[p].name + "." + network.processes[p].locations[l].name;
}

TEST(CoveringBySimulation, NeverLosesAReachableLocation) {
    std::uint32_t searched = 0;
    for (std::uint32_t seed = kFirstSeed; seed < kFirstSeed + kNetworks; ++seed) {
        const RandomNetwork network = generateRandomNetwork(seed);
        // Difference constraints keep inclusion.
        if (network.hasDifferenceConstraint()) continue;
        const NetworkOracle oracle(network);
        struct Question {
            std::string text;
            bool reachable;
        };
        std::vector<Question> questions;
        for (int p = 0; p < static_cast<int>(network.processes.size()); ++p) {
            for (int l = 0; l < static_cast<int>(network.processes[p].locations.size()); ++l) {
                StateAtom at{StateAtom::Kind::At};
                at.process = p;
                at.location = l;
                if (!oracle.reachable({at})) continue;
                questions.push_back({"E<> " + locationText(network, p, l), true});
                for (int c = 0; c < static_cast<int>(network.clocks.size()); ++c) {
                    StateAtom bound{StateAtom::Kind::Clock};
                    const bool above = (seed + p + l + c) % 2 == 0;
                    bound.clock = {c, -1,
                                   above ? RandomNetwork::Comparison::Greater
                                         : RandomNetwork::Comparison::Less,
                                   static_cast<int>((seed * 7 + p * 3 + l + c) %
                                                    (RandomNetwork::kMaxQueryConstant + 1))};
                    const std::string text = "E<> " + locationText(network, p, l) + " && " +
                                             network.clockReference(c) + (above ? " >= " : " <= ") +
                                             std::to_string(bound.clock.constant);
                    if (oracle.reachable({at, bound})) questions.push_back({text, true});
                }
            }
        }
        const std::string model = network.toXml();
        // Covering can only lose states: the questions are those the
        // exploration answers yes, each network under one of the settings.
        {
            const Setting& setting = kSettings[seed % std::size(kSettings)];
            CheckerOptions options;
            options.order = setting.order;
            options.representation = setting.representation;
            options.trace = setting.trace;
            WholeSearch search(model, options);
            ASSERT_TRUE(search.loaded()) << "seed " << seed;
            std::srand(seed);
            for (const Question& question : questions) {
                const SearchCounts counts = search.check(question.text);
                EXPECT_EQ(counts.status, question.reachable ? JobHolds : JobFails)
                    << "seed " << seed << ", order " << setting.order << ", representation "
                    << setting.representation << ": " << question.text << "\n"
                    << model;
            }
        }
        ++searched;
    }
    EXPECT_GT(searched, kNetworks / 2);
}

}  // namespace
