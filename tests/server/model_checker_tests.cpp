// The model checker's set-up: what a compilation gets for the options, that
// a model is compiled once, when a search is kept for the next query, when
// the diagram package starts, and the list factories.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "bench/classic_models.h"
#include "bench/whole_search.h"
#include "cdd/package.h"
#include "model/typechecker/parse_and_check.h"
#include "server/active_checker_state.h"
#include "server/model_loading.h"
#include "server/query_command.h"
#include "server/simulation_commands.h"
#include "server/job.h"
#include "server/model_checker.h"
#include "server/system_exception.h"
#include "tests/server/test_checker.h"
#include "verifier/filters/filter_names.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/variable_info.h"
#include "verifier/storage/compound_passed_waiting_list.h"

namespace {

const char* const kModel =
    "clock x; int[0,3] n;\n"
    "process P() { state A { x <= 4 }, B; init A; trans A -> B { guard x > 2; assign n = 1; }; }\n"
    "system P;\n";

CheckerOptions withReuse(bool reuse) {
    CheckerOptions options;
    options.setReuse(reuse);
    return options;
}

// Whatever a query needs (other clock constants, another extrapolation,
// diagrams, a trace by cost, no reuse), the model is compiled once per
// checker; only the search is built again.
TEST(ModelChecker, CompilesItsModelOnceForAnyQueries) {
    const char* const queries[] = {"E<> P.B",     "E<> x > 7",   "A[] n == 0", "E<> deadlock",
                                   "A[] n <= 1", "E[] P.A",     "P.A --> P.B", "E<> P.B"};
    for (const bool reuse : {false, true}) {
        for (const int32_t trace : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "reuse " << reuse << ", trace " << trace);
            CheckerOptions options = withReuse(reuse);
            options.trace = trace;
            Checked checked(kModel, options);
            System* compiled = checked.checker->getSystem();
            for (const char* query : queries) {
                SCOPED_TRACE(query);
                EXPECT_NE(checked.check(query), JobError);
                EXPECT_EQ(checked.checker->compilationCount(), 1u);
                EXPECT_EQ(checked.checker->getSystem(), compiled);
            }
        }
    }
}

// Reuse decides whether a search goes on from the states of the one before;
// without it every search starts from an empty list, on the same
// compilation.
TEST(ModelChecker, OnlyReuseKeepsTheStatesOfTheSearchBefore) {
    const std::string model = classic_models::fischer(4);
    const std::string query = classic_models::fischerMutexViolation();
    for (const bool reuse : {false, true}) {
        SCOPED_TRACE(reuse);
        WholeSearch search(model, withReuse(reuse));
        ASSERT_TRUE(search.loaded());
        const SearchCounts first = search.check(query);
        const SearchCounts again = search.check(query);
        EXPECT_EQ(first.status, JobFails);
        EXPECT_EQ(again.status, JobFails);
        if (reuse) {
            EXPECT_LT(again.expanded, first.expanded);
        } else {
            EXPECT_EQ(again.expanded, first.expanded);
            EXPECT_EQ(again.stored, first.stored);
        }
    }
}

// The diagram package is started by the first query that needs diagrams
// (deadlock, liveness, leads-to) and runs until the compilation goes.
TEST(ModelChecker, StartsTheDiagramPackageOnlyForQueriesThatNeedIt) {
    struct Case {
        const char* query;
        bool diagrams;
    };
    const Case cases[] = {
        {"E<> P.B", false},      {"A[] n <= 1", false},     {"E<> P.B && x > 3", false},
        {"E<> deadlock", true},  {"A[] not deadlock", true}, {"E[] P.A", true},
        {"A<> P.B", true},       {"P.A --> P.B", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        {
            Checked checked(kModel, CheckerOptions{});
            EXPECT_FALSE(cdd_is_initialised());
            EXPECT_NE(checked.check(c.query), JobError);
            EXPECT_EQ(cdd_is_initialised(), c.diagrams);
            EXPECT_EQ(checked.checker->usesDiagrams(), c.diagrams);
            EXPECT_NE(checked.check("E<> P.B"), JobError);
            EXPECT_EQ(cdd_is_initialised(), c.diagrams);
        }
        EXPECT_FALSE(cdd_is_initialised());
    }
}

// Runs one command of the protocol with its data; the session goes on.
std::string command(void (*handler)(ServerState&, std::istream&, std::ostream&),
                    ServerState& state, const std::string& data = "") {
    std::istringstream in(data);
    std::ostringstream out;
    handler(state, in, out);
    return out.str();
}

// What a client sees of the same: loading compiles, the session's commands
// use that compilation, and only getTransitions starts the diagram package
// (for the deadlocks of the state it is given).
TEST(ModelChecker, ASessionCompilesItsModelOnceAndStartsDiagramsForTransitions) {
    ServerState state;
    command(newXMLSystem2, state,
            "<nta><declaration>clock x;</declaration><template><name>P</name>"
            "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 4</label>"
            "</location><location id=\"b\"><name>B</name></location><init ref=\"a\"/>"
            "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt; 2"
            "</label></transition></template><system>system P;</system></nta>\n.\n");
    ASSERT_TRUE(state.cachedChecker);
    const ModelChecker* checker = state.cachedChecker.get();
    for (const char* query : {"E<> P.B", "E<> x > 7", "A[] P.A"}) {
        EXPECT_EQ(command(modelCheck, state, std::string(query) + "\n.\n").substr(0, 3), "ok\n");
    }
    EXPECT_EQ(command(getInitialState, state).substr(0, 3), "ok\n");
    EXPECT_EQ(state.cachedChecker.get(), checker);
    EXPECT_EQ(checker->compilationCount(), 1u);
    EXPECT_FALSE(cdd_is_initialised());
    EXPECT_EQ(command(getTransitions, state, "0\n.\n.\n.\n").substr(0, 3), "ok\n");
    EXPECT_TRUE(cdd_is_initialised());
    EXPECT_EQ(state.cachedChecker.get(), checker);
    EXPECT_EQ(checker->compilationCount(), 1u);
    state.releaseModelChecker();
    EXPECT_FALSE(cdd_is_initialised());
}

TEST(ModelChecker, TraceOptionsAddHiddenElements) {
    CheckerOptions shortest;
    shortest.trace = 2;
    {
        Checked checked(kModel, shortest);
        const int32_t depth = VariableInfo::meta().find("#depth");
        EXPECT_GE(depth, 0);
        EXPECT_EQ(depthVariableIndex(), depth);
        EXPECT_EQ(tauClockIndex, -1);
    }
    CheckerOptions fastest;
    fastest.trace = 3;
    {
        Checked checked(kModel, fastest);
        EXPECT_EQ(tauClockIndex, static_cast<int32_t>(ClockInfo::size()) - 1);
        EXPECT_EQ(ClockInfo::at(static_cast<uint32_t>(tauClockIndex)).name, "#tau");
        EXPECT_EQ(VariableInfo::meta().find("#depth"), -1);
    }
    // A reset leaves nothing of the compilation behind.
    EXPECT_EQ(tauClockIndex, -1);
    EXPECT_EQ(ClockInfo::size(), 0u);
    EXPECT_EQ(activeSystem(), nullptr);
}

TEST(ModelChecker, ConfiguresTheRegistryForModelAndOptions) {
    CheckerOptions none;
    none.normalisationKind = 4;
    Checked plain(kModel, none);
    EXPECT_FALSE(plain.checker->getConfiguration().contains(filter_names::NORMALISATION));
    EXPECT_TRUE(plain.checker->getConfiguration().contains(filter_names::PROGRESS));
    EXPECT_FALSE(plain.checker->getConfiguration().contains(filter_names::SORTING));
    plain.checker = nullptr;

    Checked prioritised(
        "chan a, b; chan priority a < b;\n"
        "process P() { state A; init A; trans A -> A { sync a!; }, A -> A { sync b?; }; }\n"
        "system P;\n",
        CheckerOptions{});
    pipeline::Connectable* copy =
        prioritised.checker->getConfiguration().create(filter_names::COPY);
    EXPECT_NE(dynamic_cast<PriorityFilter*>(copy), nullptr);
    delete copy;
    prioritised.checker = nullptr;

    const char* const symmetric =
        "typedef scalar[2] id_t; int[0,1] v[id_t];\n"
        "process P(id_t i) { state A; init A; trans A -> A { assign v[i] = 1; }; }\n"
        "system P;\n";
    for (int32_t trace : {0, 1}) {
        CheckerOptions options;
        options.trace = trace;
        options.order = 2;
        Checked checked(symmetric, options);
        EXPECT_EQ(checked.checker->getConfiguration().contains(filter_names::SYMMETRY), trace == 0);
        EXPECT_TRUE(checked.checker->getConfiguration().contains(filter_names::SORTING));
    }
}

TEST(ModelChecker, RefusesUnknownRepresentationsAsTheClientsChoice) {
    for (int32_t representation : {4, 16, -1}) {
        CheckerOptions options;
        options.representation = representation;
        QAMO::TimedAutomataSystem model;
        ASSERT_TRUE(QAMO::loadModelBuffer(kModel, &model, true));
        EXPECT_THROW(base::Ref<ModelChecker>(new ModelChecker(&model, options)), SystemException);
        EXPECT_EQ(ClockInfo::size(), 0u);
    }
}

// The three kinds of list told apart by what they offer: only the simple
// list enumerates its states, and the sweep-line list is no compound list.
enum class ListKind { Simple, SweepLine, BitState };

ListKind kindOf(PassedWaitingList& list) {
    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> states(list.enumerate());
    if (states) return ListKind::Simple;
    return dynamic_cast<CompoundPassedWaitingList*>(&list) ? ListKind::BitState
                                                           : ListKind::SweepLine;
}

TEST(ModelChecker, ListFactoriesFollowRepresentationAndProgressMeasures) {
    const char* const measured =
        "int[0,5] n;\n"
        "process P() { state A; init A; trans A -> A { guard n < 5; assign n = n + 1; }; }\n"
        "system P; progress { n; }\n";
    auto checked = std::make_unique<Checked>(measured, CheckerOptions{});
    ASSERT_FALSE(activeSystem()->progressMeasures.empty());
    std::unique_ptr<PassedWaitingList> sweep(ModelChecker::createPassedWaitingList());
    EXPECT_EQ(kindOf(*sweep), ListKind::SweepLine);

    CheckerOptions bitState;
    bitState.representation = 2;
    setActiveOptions(bitState);
    std::unique_ptr<PassedWaitingList> hashed(ModelChecker::createPassedWaitingList());
    EXPECT_EQ(kindOf(*hashed), ListKind::BitState);
    std::unique_ptr<PassedList> passed(ModelChecker::createPassedList());
    EXPECT_NE(passed, nullptr);
    hashed.reset();
    sweep.reset();
    checked.reset();

    Checked plain(kModel, CheckerOptions{});
    std::unique_ptr<PassedWaitingList> simple(ModelChecker::createPassedWaitingList());
    EXPECT_EQ(kindOf(*simple), ListKind::Simple);
}

}  // namespace
