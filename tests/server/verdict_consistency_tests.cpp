// Runs classic models through the built tessel-server and checks that every
// query gets its known verdict under every setting of the search options:
// the order, the state-space representation, the reduction, the kind of
// trace, reuse, and for a model with a progress measure the sweep-line list.
// A setting may change how a state space is explored, never the answer. All
// queries of a model under one setting go to one server in a row, so with
// reuse on the later ones build on what the earlier ones stored. A server
// loads its model once and takes a shard of the settings one after another,
// each with its own options block; changing an option drops what the
// previous setting stored, so the settings stay independent.
//
// The expected verdicts were derived by hand from the models (see the
// comments in tests/server/models). An approximate representation answers
// "M" where it cannot decide, which is part of the expectation: the
// under-approximation (bit-state hashing) is only sure of what it found, the
// over-approximation (convex hull) only of what it did not find.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/server/query_answers.h"
#include "tests/server/server_process.h"

namespace {

const char* const kServer = TESSEL_SERVER_PATH;
const std::string kModelDir = TESSEL_MODEL_DIR;

struct Query {
    const char* model;
    const char* text;
    char verdict;  // the exact answer, "T" or "F"
};

// Mutual exclusion of the critical sections, for any process set.
#define MUTEX(P, T, LOC) \
    "A[] forall (i : " T ") forall (j : " T ") " P "(i)." LOC " && " P "(j)." LOC " imply i == j"

const std::vector<Query> kQueries = {
    // A process that wrote its id waits longer than any writer may take: at
    // most one process is in its critical section. Nothing forces a process
    // to go on from wait, so liveness fails: another may loop for ever.
    {"fischer_safe", MUTEX("P", "pid_t", "cs"), 'T'},
    {"fischer_safe", "E<> P(1).cs && P(2).cs", 'F'},
    {"fischer_safe", "E<> P(3).cs", 'T'},
    {"fischer_safe", "A[] !deadlock", 'T'},
    {"fischer_safe", "E[] !P(1).cs", 'T'},
    {"fischer_safe", "A<> P(1).cs", 'F'},
    {"fischer_safe", "P(1).req --> P(1).cs", 'F'},
    // Waiting exactly as long as a writer may take lets two processes in.
    {"fischer_unsafe", MUTEX("P", "pid_t", "cs"), 'F'},
    {"fischer_unsafe", "E<> P(1).cs && P(2).cs", 'T'},
    {"fischer_unsafe", "A[] !deadlock", 'T'},
    {"fischer_unsafe", "E<> P(1).cs && P(2).wait && P(3).wait", 'T'},
    // The same protocol over a scalarset: symmetry reduction may apply.
    {"fischer_symmetric", MUTEX("P", "pid_t", "cs"), 'T'},
    {"fischer_symmetric", "E<> exists (i : pid_t) P(i).cs", 'T'},
    {"fischer_symmetric",
     "E<> exists (i : pid_t) exists (j : pid_t) i != j && P(i).wait && P(j).cs", 'T'},
    {"fischer_symmetric", "E<> exists (i : pid_t) exists (j : pid_t) i != j && P(i).cs && P(j).cs",
     'F'},
    {"fischer_symmetric", "A[] !deadlock", 'T'},
    {"fischer_symmetric", "E[] forall (i : pid_t) !P(i).cs", 'T'},
    {"fischer_symmetric", "(exists (i : pid_t) P(i).req) --> (exists (i : pid_t) P(i).cs)", 'F'},
    // One token goes round for ever, and time must pass everywhere.
    {"token_ring", MUTEX("Station", "id_t", "Hold"), 'T'},
    {"token_ring", "A[] !deadlock", 'T'},
    {"token_ring", "E<> Station(2).Send", 'T'},
    {"token_ring", "E<> Station(0).Hold && Station(1).Send", 'F'},
    {"token_ring", "A<> Station(1).Hold", 'T'},
    {"token_ring", "E[] !Station(2).Hold", 'F'},
    {"token_ring", "Station(0).Send --> Station(1).Hold", 'T'},
    // At most one train on the bridge; every approaching train crosses.
    {"train_gate", MUTEX("Train", "id_t", "Cross"), 'T'},
    {"train_gate", "E<> Train(0).Cross && Train(1).Cross", 'F'},
    {"train_gate", "E<> Train(0).Cross && Train(1).Stop && Train(2).Stop", 'T'},
    {"train_gate", "A[] !deadlock", 'T'},
    {"train_gate", "Train(1).Appr --> Train(1).Cross", 'T'},
    // Weaker conclusions than the one above, whose second disjunct splits
    // the states where they fail into overlapping parts.
    {"train_gate", "Train(1).Appr --> (Train(1).Cross || Train(2).x > 9 && Train(2).Safe)", 'T'},
    {"train_gate", "Train(1).Appr --> (Train(1).Cross || Train(0).x >= 30 && Train(2).Safe)", 'T'},
    // No state is deadlocked, and where y < 1 the loop is reached by a delay:
    // the deadlock predicate next to clock comparisons holds nowhere.
    {"reset_loop", "E<> deadlock && y < 1", 'F'},
    {"reset_loop", "E<> (not deadlock) && y < 1", 'T'},
    {"reset_loop", "A[] y >= 1 || not deadlock", 'T'},
    {"reset_loop", "A[] y >= 1 || deadlock", 'F'},
    // Functions of processes, each run in its own process: a worker's
    // result range is its own (a call laid out for another worker fails),
    // and a worker chosen by a variable is found as the search goes.
    {"process_functions", "A[] Scheduler.f() == 1", 'T'},
    {"process_functions", "E<> Scheduler.f() != 1", 'F'},
    {"process_functions", "A[] forall (i : id_t) Worker(i).me() == i", 'T'},
    {"process_functions", "A[] Worker(turn).me() == turn", 'T'},
    {"process_functions", "E<> Worker(turn).me() == 2 && Worker(2).done()", 'T'},
    {"process_functions", "E<> Worker(1).plus(2) == 5", 'T'},
    {"process_functions", "E<> Worker(1).plus(2) > 5", 'F'},
    {"process_functions", "A[] Scheduler.peek(Scheduler.w) == 0", 'T'},
    {"process_functions", "E<> Worker(0).done() && Worker(0).x > 3", 'T'},
    {"process_functions", "E[] Scheduler.f() == 1", 'T'},
    {"process_functions", "E[] !Worker(1).done()", 'F'},
    {"process_functions", "A<> Worker(2).done()", 'T'},
    {"process_functions", "Worker(0).v == 0 --> Worker(0).done()", 'T'},
    {"process_functions", "Scheduler.f() == 1 --> Worker(turn).plus(0) == 3", 'T'},
};

#undef MUTEX

struct Setting {
    int order;           // 0 breadth first, 1 depth first, 2 random depth first
    int representation;  // 0 DBM, 1 compact, 2 under-, 3 over-approximation
    int reduction;       // 0 none, 1 conservative, 2 aggressive
    int trace;           // 0 none, 1 some, 2 shortest, 3 fastest
    int reuse;
    // Whether the server starts with the sweep-line list disabled, for
    // models with a progress measure.
    int noSweepLine;
};

// Every pair of values of any two options occurs in some setting.
const std::vector<Setting> kSettings = {
    {2, 0, 2, 0, 1, 0}, {0, 0, 1, 1, 0, 1}, {1, 0, 0, 2, 1, 1}, {0, 0, 0, 3, 0, 0},
    {1, 1, 1, 0, 0, 0}, {2, 1, 0, 1, 1, 1}, {0, 1, 2, 2, 0, 0}, {1, 1, 2, 3, 1, 1},
    {0, 2, 0, 0, 1, 1}, {1, 2, 2, 1, 0, 0}, {2, 2, 1, 2, 1, 0}, {1, 2, 2, 0, 1, 1},
    {2, 3, 0, 0, 0, 0}, {1, 3, 2, 1, 1, 1}, {0, 3, 1, 2, 0, 0}, {2, 3, 1, 3, 1, 0},
    {0, 2, 1, 3, 0, 0},
};

std::string describe(const Setting& s) {
    std::ostringstream text;
    text << "order " << s.order << ", representation " << s.representation << ", reduction "
         << s.reduction << ", trace " << s.trace << ", reuse " << s.reuse
         << (s.noSweepLine != 0 ? ", sweep-line list disabled" : "");
    return text.str();
}

std::string optionBlock(const Setting& s) {
    std::ostringstream text;
    text << "setOptions\norder " << s.order << "\nrepresentation " << s.representation
         << "\nreduction " << s.reduction << "\ntrace " << s.trace << "\nreuse " << s.reuse
         << "\n.\n";
    return text.str();
}

bool existential(const Query& query) {
    return query.text[0] == 'E';
}

// The answer of a representation: each question is a search for a state or
// a run, which exists when an existential query holds or a universal one
// fails.
char expectedVerdict(const Query& query, int representation) {
    const bool found = (query.verdict == 'T') == existential(query);
    if (representation == 2 && !found) return 'M';
    if (representation == 3 && found) return 'M';
    return query.verdict;
}

// A trace comes with a definite verdict of a search that found something.
bool expectsTrace(const Query& query, const Setting& s) {
    const bool found = (query.verdict == 'T') == existential(query);
    return s.trace != 0 && found && s.representation != 3;
}

std::string readModel(const std::string& name) {
    std::ifstream file(kModelDir + "/" + name + ".xml");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A model and the settings that one server checks it under, in order.
struct Shard {
    std::string model;
    std::vector<std::size_t> settings;
};

// The sweep-line switch is read when the server starts, so a shard only
// holds settings that agree on it; a few settings per shard let CTest
// spread the grid over the machine's cores.
constexpr std::size_t kSettingsPerShard = 3;

// The bit-state list asked for the fastest trace keeps searching after it
// found a state, and under the sanitizers that takes minutes on the largest
// model. The sanitizer build checks that combination on the smaller models
// of the grid, which go through the same code; the release build checks
// every model under every setting.
bool checkedInThisBuild(const std::string& model, std::size_t setting) {
#if defined(__SANITIZE_ADDRESS__)
    return !(model == "train_gate" && kSettings[setting].representation == 2 &&
             kSettings[setting].trace == 3);
#else
    (void)model;
    (void)setting;
    return true;
#endif
}

std::vector<std::string> models() {
    std::vector<std::string> names;
    for (const Query& query : kQueries) {
        if (names.empty() || names.back() != query.model) names.push_back(query.model);
    }
    return names;
}

std::vector<Shard> shards() {
    std::vector<Shard> result;
    for (const std::string& model : models()) {
        for (int noSweepLine = 0; noSweepLine <= 1; ++noSweepLine) {
            Shard shard{model, {}};
            for (std::size_t i = 0; i < kSettings.size(); ++i) {
                if (kSettings[i].noSweepLine != noSweepLine || !checkedInThisBuild(model, i)) {
                    continue;
                }
                shard.settings.push_back(i);
                if (shard.settings.size() == kSettingsPerShard) {
                    result.push_back(shard);
                    shard.settings.clear();
                }
            }
            if (!shard.settings.empty()) result.push_back(shard);
        }
    }
    return result;
}

std::string shardName(const testing::TestParamInfo<Shard>& info) {
    std::string name = info.param.model + "_settings";
    for (std::size_t i : info.param.settings) name += "_" + std::to_string(i);
    return name;
}

class VerdictConsistency : public testing::TestWithParam<Shard> {};

TEST_P(VerdictConsistency, EveryQueryGetsItsKnownVerdict) {
    const Shard& shard = GetParam();
    const std::string& model = shard.model;

    const std::string text = readModel(model);
    ASSERT_FALSE(text.empty()) << "no model " << model << " in " << kModelDir;
    std::vector<const Query*> queries;
    for (const Query& query : kQueries) {
        if (query.model == model) queries.push_back(&query);
    }
    ASSERT_FALSE(queries.empty());

    std::string input = "newXMLSystem2\n" + text + ".\n";
    for (std::size_t setting : shard.settings) {
        input += optionBlock(kSettings[setting]);
        for (const Query* query : queries) {
            input += "modelCheck\n" + std::string(query->text) + "\n.\n";
        }
    }

    if (kSettings[shard.settings.front()].noSweepLine != 0) {
        setenv("TESSEL_DISABLE_SWEEPLINE", "1", 1);
    } else {
        unsetenv("TESSEL_DISABLE_SWEEPLINE");
    }
    const ServerRun run = runServer(kServer, input);
    EXPECT_EQ(run.status, 0) << "model " << model;
    const std::vector<QueryAnswer> answers = queryAnswers(run.output);
    ASSERT_EQ(answers.size(), queries.size() * shard.settings.size())
        << "model " << model << "\n"
        << run.output;
    for (std::size_t s = 0; s < shard.settings.size(); ++s) {
        const Setting& setting = kSettings[shard.settings[s]];
        for (std::size_t i = 0; i < queries.size(); ++i) {
            const Query& query = *queries[i];
            const QueryAnswer& answer = answers[s * queries.size() + i];
            EXPECT_EQ(answer.verdict, expectedVerdict(query, setting.representation))
                << "model " << model << ", query \"" << query.text << "\", " << describe(setting);
            if (answer.verdict == expectedVerdict(query, setting.representation)) {
                EXPECT_EQ(answer.traced, expectsTrace(query, setting))
                    << "trace of model " << model << ", query \"" << query.text << "\", "
                    << describe(setting);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Models, VerdictConsistency, testing::ValuesIn(shards()), shardName);

}  // namespace
