// Runs classic models through the built tessel-server and checks that every
// query gets its known verdict under every setting of the search options:
// the order, the state-space representation, the reduction, the kind of
// trace, reuse, and for a model with a progress measure the sweep-line list.
// A setting may change how a state space is explored, never the answer. All
// queries of a model go to one server, so with reuse on the later ones build
// on what the earlier ones stored.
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
#include <tuple>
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

using Case = std::tuple<std::string, std::size_t>;  // a model and a setting

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return std::get<0>(info.param) + "_setting" + std::to_string(std::get<1>(info.param));
}

class VerdictConsistency : public testing::TestWithParam<Case> {};

TEST_P(VerdictConsistency, EveryQueryGetsItsKnownVerdict) {
    const std::string& model = std::get<0>(GetParam());
    const Setting& setting = kSettings[std::get<1>(GetParam())];

    const std::string text = readModel(model);
    ASSERT_FALSE(text.empty()) << "no model " << model << " in " << kModelDir;
    std::vector<const Query*> queries;
    std::string input = "newXMLSystem2\n" + text + ".\n" + optionBlock(setting);
    for (const Query& query : kQueries) {
        if (query.model != model) continue;
        queries.push_back(&query);
        input += "modelCheck\n" + std::string(query.text) + "\n.\n";
    }
    ASSERT_FALSE(queries.empty());

    if (setting.noSweepLine != 0) {
        setenv("TESSEL_DISABLE_SWEEPLINE", "1", 1);
    } else {
        unsetenv("TESSEL_DISABLE_SWEEPLINE");
    }
    const ServerRun run = runServer(kServer, input);
    EXPECT_EQ(run.status, 0) << describe(setting);
    const std::vector<QueryAnswer> answers = queryAnswers(run.output);
    ASSERT_EQ(answers.size(), queries.size())
        << "model " << model << ", " << describe(setting) << "\n"
        << run.output;
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const Query& query = *queries[i];
        EXPECT_EQ(answers[i].verdict, expectedVerdict(query, setting.representation))
            << "model " << model << ", query \"" << query.text << "\", " << describe(setting);
        if (answers[i].verdict == expectedVerdict(query, setting.representation)) {
            EXPECT_EQ(answers[i].traced, expectsTrace(query, setting))
                << "trace of model " << model << ", query \"" << query.text << "\", "
                << describe(setting);
        }
    }
}

std::vector<std::string> models() {
    std::vector<std::string> names;
    for (const Query& query : kQueries) {
        if (names.empty() || names.back() != query.model) names.push_back(query.model);
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(Models, VerdictConsistency,
                         testing::Combine(testing::ValuesIn(models()),
                                          testing::Range<std::size_t>(0, kSettings.size())),
                         caseName);

}  // namespace
