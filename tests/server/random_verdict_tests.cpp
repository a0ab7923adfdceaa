// Random closed networks of timed automata through the built tessel-server,
// with every verdict checked against an independent explicit exploration of
// the same network (tests/server/network_oracle.h). Each network is asked,
// under several settings of the search options, whether each location and a
// few conjunctions of locations, variable values and clock bounds can be
// reached (E<>) or are always avoided (A[] !), for one-clock networks
// whether a deadlock can be reached, also next to clock bounds and other
// atoms in conjunctions and disjunctions (E<> and A[]), and liveness questions
// (E[], A<>, -->) over disjunctions of such conjunctions, whose disjuncts
// often overlap. Where the exploration does not decide a liveness question
// exactly (two clocks with urgency, or formulas that are not closed) it
// still knows the runs it found; otherwise the exact settings must agree.
// Networks with two clocks and no urgency are added for the liveness
// questions the exploration decides there, and networks whose difference
// guards read variables that the compiler takes as any int, so that the
// normalisation splits along the values the search meets and searches again
// when it meets more.
//
// A failure prints the seed, the model and the query; the seed alone
// rebuilds the network (generateRandomNetwork).

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/server/network_oracle.h"
#include "tests/server/query_answers.h"
#include "tests/server/random_network.h"
#include "tests/server/server_process.h"

namespace {

const char* const kServer = TESSEL_SERVER_PATH;

// Every query sets up fresh state tables, which the sanitizers make slow:
// there the run takes the first networks only.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t kNetworks = 8;
constexpr std::uint32_t kCalmNetworks = 3;
constexpr std::uint32_t kWideNetworks = 4;
#else
constexpr std::uint32_t kNetworks = 40;
constexpr std::uint32_t kCalmNetworks = 15;
constexpr std::uint32_t kWideNetworks = 20;
#endif
constexpr std::size_t kSettingsPerNetwork = 4;

struct Setting {
    int order;           // 0 breadth first, 1 depth first, 2 random depth first
    int representation;  // 0 DBM, 1 compact, 2 under-, 3 over-approximation
    int reduction;       // 0 none, 1 conservative, 2 aggressive
    int trace;           // 0 none, 1 some, 2 shortest, 3 fastest
    int reuse;
};

// Consecutive groups of kSettingsPerNetwork, taken round-robin, mix the
// orders, representations, reductions and traces; the exact representations
// come up most often since only they are held to every verdict.
const std::vector<Setting> kSettings = {
    {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {2, 0, 2, 2, 1}, {0, 2, 1, 0, 0},
    {1, 0, 1, 3, 0}, {0, 1, 2, 0, 1}, {2, 1, 0, 1, 0}, {1, 3, 2, 1, 1},
    {0, 0, 2, 1, 1}, {1, 1, 0, 2, 0}, {2, 0, 1, 0, 0}, {2, 2, 2, 1, 1},
    {1, 0, 0, 1, 1}, {0, 1, 1, 3, 0}, {1, 1, 2, 0, 0}, {0, 3, 0, 2, 1},
};

std::string describe(const Setting& s) {
    std::ostringstream text;
    text << "order " << s.order << ", representation " << s.representation << ", reduction "
         << s.reduction << ", trace " << s.trace << ", reuse " << s.reuse;
    return text.str();
}

std::string optionBlock(const Setting& s) {
    std::ostringstream text;
    text << "setOptions\norder " << s.order << "\nrepresentation " << s.representation
         << "\nreduction " << s.reduction << "\ntrace " << s.trace << "\nreuse " << s.reuse
         << "\n.\n";
    return text.str();
}

bool exact(const Setting& s) {
    return s.representation <= 1;
}

struct Query {
    std::string text;
    bool oracle;       // whether `found` holds the oracle's answer
    bool existential;  // E<> or E[]
    bool found;        // a state meeting the searched condition is reachable,
                       // or a run staying in the formula for ever exists
    bool difference;   // whether it compares two clocks
    bool liveness = false;
};

char verdictOf(const Query& query) {
    return query.found == query.existential ? 'T' : 'F';
}

std::string atomText(const RandomNetwork& network, const StateAtom& atom) {
    switch (atom.kind) {
        case StateAtom::Kind::At:
            return network.processes[atom.process].name + "." +
                   network.processes[atom.process].locations[atom.location].name;
        case StateAtom::Kind::Value:
            return network.variables[atom.variable].name + " " + comparisonText(atom.comparison) +
                   " " + std::to_string(atom.constant);
        case StateAtom::Kind::Clock: {
            std::string text = network.clockReference(atom.clock.clock);
            if (atom.clock.other >= 0) text += " - " + network.clockReference(atom.clock.other);
            return text + " " + comparisonText(atom.clock.comparison) + " " +
                   std::to_string(atom.clock.constant);
        }
        case StateAtom::Kind::Deadlock:
            return "deadlock";
        case StateAtom::Kind::Live:
            return "!deadlock";
    }
    return "";
}

std::string conjunctionText(const RandomNetwork& network, const std::vector<StateAtom>& atoms) {
    std::string text;
    for (const StateAtom& atom : atoms) {
        text += (text.empty() ? "" : " && ") + atomText(network, atom);
    }
    return text;
}

class QueryDraw {
  public:
    QueryDraw(const RandomNetwork& network, std::uint32_t seed)
        : network_(network), engine_(seed) {}

    int between(int low, int high) {
        return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
    }

    StateAtom location() {
        StateAtom atom{StateAtom::Kind::At};
        atom.process = between(0, static_cast<int>(network_.processes.size()) - 1);
        atom.location =
            between(0, static_cast<int>(network_.processes[atom.process].locations.size()) - 1);
        return atom;
    }

    StateAtom any() {
        const int kind = between(0, 2);
        if (kind == 0) return location();
        if (kind == 1) {
            StateAtom atom{StateAtom::Kind::Value};
            atom.variable = between(0, static_cast<int>(network_.variables.size()) - 1);
            atom.comparison = static_cast<RandomNetwork::Comparison>(between(0, 3));
            atom.constant = between(0, network_.variables[atom.variable].max);
            return atom;
        }
        return clockBound();
    }

    StateAtom clockBound() {
        StateAtom atom{StateAtom::Kind::Clock};
        const int clocks = static_cast<int>(network_.clocks.size());
        atom.clock.clock = between(0, clocks - 1);
        atom.clock.other = clocks > 1 && between(0, 3) == 0 ? 1 - atom.clock.clock : -1;
        // Never "!=": the exploration decides reachability with two clocks
        // only for closed clock conditions.
        atom.clock.comparison = static_cast<RandomNetwork::Comparison>(between(0, 2));
        atom.clock.constant = between(0, RandomNetwork::kMaxQueryConstant);
        return atom;
    }

  private:
    const RandomNetwork& network_;
    std::mt19937 engine_;
};

bool comparesClocks(const std::vector<StateAtom>& atoms) {
    for (const StateAtom& atom : atoms) {
        if (atom.kind == StateAtom::Kind::Clock && atom.clock.other >= 0) return true;
    }
    return false;
}

bool comparesClocks(const StateFormula& formula) {
    for (const auto& conjunction : formula.disjuncts) {
        if (comparesClocks(conjunction)) return true;
    }
    return false;
}

std::string formulaText(const RandomNetwork& network, const StateFormula& formula) {
    std::string text;
    for (const auto& conjunction : formula.disjuncts) {
        if (!text.empty()) text += " || ";
        const std::string part = conjunctionText(network, conjunction);
        text += conjunction.size() > 1 && formula.disjuncts.size() > 1 ? "(" + part + ")" : part;
    }
    return formula.negated ? "!(" + text + ")" : text;
}

StateFormula negation(StateFormula formula) {
    formula.negated = !formula.negated;
    return formula;
}

// A disjunction of one to three conjunctions of one or two atoms.
StateFormula drawFormula(QueryDraw& draw) {
    StateFormula formula;
    const int disjuncts = draw.between(1, 3);
    for (int d = 0; d < disjuncts; ++d) {
        std::vector<StateAtom> conjunction = {draw.any()};
        if (draw.between(0, 1) == 1) conjunction.push_back(draw.any());
        formula.disjuncts.push_back(conjunction);
    }
    return formula;
}

// One or two disjuncts, each the deadlock predicate or its negation next to
// a clock bound, in either order, sometimes with one more atom; a second
// disjunct may also be a single atom. Whether a valuation is deadlocked
// depends on the delays from it, also those that leave the clock bound.
StateFormula drawDeadlockFormula(QueryDraw& draw) {
    StateFormula formula;
    const int disjuncts = draw.between(1, 2);
    for (int d = 0; d < disjuncts; ++d) {
        if (d > 0 && draw.between(0, 2) == 0) {
            formula.disjuncts.push_back({draw.any()});
            continue;
        }
        const StateAtom deadlock{draw.between(0, 1) == 0 ? StateAtom::Kind::Deadlock
                                                         : StateAtom::Kind::Live};
        std::vector<StateAtom> conjunction = {deadlock, draw.clockBound()};
        if (draw.between(0, 1) == 1) std::swap(conjunction[0], conjunction[1]);
        if (draw.between(0, 2) == 0) conjunction.push_back(draw.any());
        formula.disjuncts.push_back(conjunction);
    }
    return formula;
}

// Two or three clock intervals, which often overlap or touch, some of
// them only in a location; with two clocks, each disjunct bounds one of
// them, so that a delay may leave one disjunct before it meets the next.
StateFormula drawIntervals(QueryDraw& draw, const RandomNetwork& network) {
    const int clocks = static_cast<int>(network.clocks.size());
    int clock = draw.between(0, clocks - 1);
    const bool mixed = clocks > 1 && draw.between(0, 1) == 1;
    auto bound = [&](RandomNetwork::Comparison comparison, int constant) {
        StateAtom atom{StateAtom::Kind::Clock};
        atom.clock = {clock, -1, comparison, constant};
        return atom;
    };
    StateFormula formula;
    const int disjuncts = draw.between(2, 3);
    for (int d = 0; d < disjuncts; ++d) {
        if (mixed) clock = d % clocks;
        const int low = draw.between(0, RandomNetwork::kMaxQueryConstant);
        const int high = draw.between(low, RandomNetwork::kMaxQueryConstant);
        std::vector<StateAtom> conjunction;
        const int shape = draw.between(0, 2);
        if (shape != 0) conjunction.push_back(bound(RandomNetwork::Comparison::Greater, low));
        if (shape != 1) conjunction.push_back(bound(RandomNetwork::Comparison::Less, high));
        if (draw.between(0, 2) == 0) conjunction.push_back(draw.location());
        formula.disjuncts.push_back(conjunction);
    }
    return formula;
}

// A liveness question: some run that stays in `always` for ever (from the
// initial state, or from a reachable state meeting `start`) refutes it,
// unless it is E[] always, which such a run proves.
Query livenessQuery(const NetworkOracle& oracle, const std::string& text, bool existential,
                    const StateFormula& always, const StateFormula* start) {
    const bool found =
        start != nullptr ? oracle.globallyFromSome(*start, always) : oracle.globally(always);
    const bool decided =
        found || oracle.decidesLiveness(always, start != nullptr ? *start : StateFormula{});
    Query query{text, decided, existential, found, comparesClocks(always)};
    if (start != nullptr) query.difference = query.difference || comparesClocks(*start);
    query.liveness = true;
    return query;
}

StateFormula atomFormula(const StateAtom& atom) {
    return StateFormula{{{atom}}};
}

std::vector<Query> makeQueries(const RandomNetwork& network, const NetworkOracle& oracle,
                               std::uint32_t seed) {
    std::vector<Query> queries;
    for (int p = 0; p < static_cast<int>(network.processes.size()); ++p) {
        for (int l = 0; l < static_cast<int>(network.processes[p].locations.size()); ++l) {
            StateAtom atom{StateAtom::Kind::At};
            atom.process = p;
            atom.location = l;
            const std::string text = atomText(network, atom);
            const bool found = oracle.reachable({atom});
            // Both forms of each question, on alternate locations.
            if ((p + l) % 2 == 0) {
                queries.push_back({"E<> " + text, true, true, found, false});
            } else {
                queries.push_back({"A[] !" + text, true, false, found, false});
            }
        }
    }
    QueryDraw draw(network, seed ^ 0x9e3779b9u);
    for (int i = 0; i < 6; ++i) {
        std::vector<StateAtom> atoms = {draw.location(), draw.any()};
        if (i >= 4) atoms.push_back(draw.any());
        const std::string text = conjunctionText(network, atoms);
        const bool found = oracle.reachable(atoms);
        if (i % 2 == 0) {
            queries.push_back({"E<> " + text, true, true, found, comparesClocks(atoms)});
        } else {
            queries.push_back({"A[] !(" + text + ")", true, false, found, comparesClocks(atoms)});
        }
    }
    if (oracle.decidesDeadlock()) {
        const bool found = oracle.deadlockReachable();
        queries.push_back({"E<> deadlock", true, true, found, false});
        queries.push_back({"A[] !deadlock", true, false, found, false});
        // E<> f looks for a state in f, A[] f for one outside it. They have
        // a draw of their own, so the queries after them stay as they were.
        QueryDraw deadlockDraw(network, seed ^ 0x7f4a7c15u);
        for (int i = 0; i < 2; ++i) {
            const StateFormula f = drawDeadlockFormula(deadlockDraw);
            const std::string text = formulaText(network, f);
            if (i % 2 == 0) {
                queries.push_back({"E<> " + text, true, true, oracle.reachable(f), false});
            } else {
                queries.push_back(
                    {"A[] " + text, true, false, oracle.reachable(negation(f)), false});
            }
        }
        // Around a reachable valuation that waits for its next action, cut
        // at its own clock value: random networks seldom stop every process
        // at once, so random formulas alone rarely tell the deadlocked part
        // of a cut zone from that of the whole.
        std::vector<StateAtom> waiting;
        if (oracle.waitingState(seed, waiting)) {
            StateFormula stuck{{waiting}};
            stuck.disjuncts[0].insert(stuck.disjuncts[0].begin(), {StateAtom::Kind::Deadlock});
            StateFormula live{{waiting}};
            live.disjuncts[0].push_back({StateAtom::Kind::Live});
            StateAtom later = waiting.back();
            later.clock.comparison = RandomNetwork::Comparison::Greater;
            later.clock.constant += 1;
            const StateFormula beyond{{{later}, {StateAtom{StateAtom::Kind::Live}}}};
            queries.push_back({"E<> " + formulaText(network, stuck), true, true,
                               oracle.reachable(stuck), false});
            queries.push_back({"E<> " + formulaText(network, live), true, true,
                               oracle.reachable(live), false});
            queries.push_back({"A[] " + formulaText(network, beyond), true, false,
                               oracle.reachable(negation(beyond)), false});
        }
    }
    for (int i = 0; i < 3; ++i) {
        const StateFormula first = atomFormula(draw.location());
        const StateFormula second = atomFormula(draw.location());
        const std::string text = formulaText(network, first);
        queries.push_back(livenessQuery(oracle, "E[] !" + text, true, negation(first), nullptr));
        queries.push_back(livenessQuery(oracle, "A<> " + text, false, negation(first), nullptr));
        queries.push_back(livenessQuery(oracle, text + " --> " + formulaText(network, second),
                                        false, negation(second), &first));
    }
    // Over disjunctions: A<> p is E[] not p refuted, p --> q a run in not q.
    for (int i = 0; i < 3; ++i) {
        const StateFormula p = i != 2 ? drawIntervals(draw, network) : drawFormula(draw);
        const StateFormula q = i != 2 ? drawIntervals(draw, network) : drawFormula(draw);
        const StateFormula start = StateFormula{{{draw.location(), draw.any()}}};
        const std::string pText = formulaText(network, p);
        const std::string qText = formulaText(network, q);
        const std::string startText = formulaText(network, start);
        queries.push_back(livenessQuery(oracle, "E[] " + pText, true, p, nullptr));
        queries.push_back(
            livenessQuery(oracle, "E[] !(" + qText + ")", true, negation(q), nullptr));
        queries.push_back(livenessQuery(oracle, "A<> !(" + pText + ")", false, p, nullptr));
        queries.push_back(livenessQuery(oracle, "A<> " + qText, false, negation(q), nullptr));
        queries.push_back(
            livenessQuery(oracle, startText + " --> !(" + pText + ")", false, p, &start));
        queries.push_back(
            livenessQuery(oracle, startText + " --> " + qText, false, negation(q), &start));
    }
    return queries;
}

// The answers a setting may give to an oracle query: an exact
// representation gives the verdict; the under-approximation is sure only of
// what it found, the over-approximation only of what it did not find.
bool admissible(const Query& query, const Setting& setting, char answer) {
    const char verdict = verdictOf(query);
    switch (setting.representation) {
        case 2:
            return query.found ? (answer == verdict || answer == 'M') : answer == 'M';
        case 3:
            return query.found ? answer == 'M' : (answer == verdict || answer == 'M');
        default:
            return answer == verdict;
    }
}

// The queries of one network are dealt round-robin to this many shards,
// each its own test with its own server, so CTest can spread a network's
// run over the cores. A query keeps all its settings in one shard, where
// the answers of the settings are compared with each other.
constexpr std::size_t kShardsPerNetwork = 2;

struct NetworkCase {
    std::uint32_t seed;
    bool withoutUrgency;
    std::size_t shard;
    bool wideBounds = false;
};

std::string caseName(const testing::TestParamInfo<NetworkCase>& info) {
    const char* kind = info.param.wideBounds       ? "wide"
                       : info.param.withoutUrgency ? "calm"
                                                   : "seed";
    return kind + std::to_string(info.param.seed) + "_shard" + std::to_string(info.param.shard);
}

// The network of a case, its difference guards reading variables for a
// case with wide bounds.
RandomNetwork networkOf(const NetworkCase& c) {
    RandomNetwork network = generateRandomNetwork(c.seed, c.withoutUrgency);
    if (c.wideBounds) boundDifferencesByVariables(network, c.seed);
    return network;
}

std::vector<NetworkCase> networkCases() {
    std::vector<NetworkCase> cases;
    for (std::size_t shard = 0; shard < kShardsPerNetwork; ++shard) {
        for (std::uint32_t seed = 1; seed <= kNetworks; ++seed) cases.push_back({seed, false, shard});
        for (std::uint32_t seed = 1; seed <= kCalmNetworks; ++seed) {
            cases.push_back({seed, true, shard});
        }
        // The first seeds whose networks have a difference guard reading a
        // variable, with and without urgency in turn.
        std::uint32_t wide = 0;
        for (std::uint32_t seed = 1; wide < kWideNetworks; ++seed) {
            RandomNetwork network = generateRandomNetwork(seed, wide % 2 == 1);
            if (!boundDifferencesByVariables(network, seed)) continue;
            cases.push_back({seed, wide % 2 == 1, shard, true});
            ++wide;
        }
    }
    return cases;
}

class RandomVerdicts : public testing::TestWithParam<NetworkCase> {};

TEST_P(RandomVerdicts, MatchTheExplicitExploration) {
    const std::uint32_t seed = GetParam().seed;
    const RandomNetwork network = networkOf(GetParam());
    const NetworkOracle oracle(network);
    const std::vector<Query> queries = makeQueries(network, oracle, seed);
    const std::string model = network.toXml();

    std::vector<Setting> settings;
    std::string input = "newXMLSystem2\n" + model + ".\n";
    struct Asked {
        std::size_t setting;
        std::size_t query;
    };
    std::vector<Asked> asked;
    for (std::size_t k = 0; k < kSettingsPerNetwork; ++k) {
        const std::size_t s = (seed * kSettingsPerNetwork + k) % kSettings.size();
        Setting setting = kSettings[s];
        // The fastest trace is refused for models and queries with
        // difference constraints.
        if (setting.trace == 3 && network.hasDifferenceConstraint()) setting.trace = 2;
        input += optionBlock(setting);
        settings.push_back(setting);
        for (std::size_t q = GetParam().shard; q < queries.size(); q += kShardsPerNetwork) {
            // Liveness has no approximate answer to compare.
            if (queries[q].liveness && !exact(setting)) continue;
            if (queries[q].difference && setting.trace == 3) continue;
            input += "modelCheck\n" + queries[q].text + "\n.\n";
            asked.push_back({k, q});
        }
    }

    const ServerRun run = runServer(kServer, input);
    const std::string context = "seed " + std::to_string(seed) +
                                (GetParam().withoutUrgency ? " (without urgency)" : "") +
                                (GetParam().wideBounds ? " (variable difference bounds)" : "") +
                                ", shard " + std::to_string(GetParam().shard) + ", " +
                                std::to_string(oracle.stateCount()) + " oracle states, model:\n" +
                                model;
    EXPECT_EQ(run.status, 0) << context;
    const std::vector<QueryAnswer> answers = queryAnswers(run.output);
    ASSERT_EQ(answers.size(), asked.size()) << context << "\noutput:\n" << run.output;

    std::map<std::size_t, std::pair<char, std::size_t>> liveness;  // query -> first answer, setting
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const Setting& setting = settings[asked[i].setting];
        const Query& query = queries[asked[i].query];
        const QueryAnswer& answer = answers[i];
        const std::string where =
            "query \"" + query.text + "\", " + describe(setting) + ", " + context;
        if (!query.oracle) {
            ASSERT_TRUE(answer.verdict == 'T' || answer.verdict == 'F')
                << "answer " << answer.verdict << answer.error << ", " << where;
            const auto [first, inserted] =
                liveness.emplace(asked[i].query, std::make_pair(answer.verdict, asked[i].setting));
            EXPECT_EQ(answer.verdict, first->second.first)
                << "differs from " << describe(settings[first->second.second]) << ", " << where;
            continue;
        }
        EXPECT_TRUE(admissible(query, setting, answer.verdict))
            << "answer " << answer.verdict << answer.error << ", oracle " << verdictOf(query) << ", " << where;
        if (answer.verdict == 'T' || answer.verdict == 'F') {
            const bool wantsTrace = setting.trace != 0 && query.found;
            EXPECT_EQ(answer.traced, wantsTrace) << "trace, " << where;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, RandomVerdicts, testing::ValuesIn(networkCases()), caseName);

}  // namespace
