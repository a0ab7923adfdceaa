// The model checker's set-up: what a compilation gets for the options, when
// a compilation is kept for the next query, and the list factories.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/typechecker/parse_and_check.h"
#include "server/active_checker_state.h"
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

TEST(ModelChecker, KeepsItsCompilationWhenReuseAllows) {
    Checked reused(kModel, withReuse(true));
    System* compiled = reused.checker->getSystem();
    EXPECT_EQ(reused.check("E<> P.B"), JobHolds);
    EXPECT_EQ(reused.checker->getSystem(), compiled);
    // Another clock constant in the query needs another extrapolation.
    EXPECT_EQ(reused.check("E<> x > 7"), JobHolds);
    EXPECT_NE(reused.checker->getSystem(), compiled);
}

TEST(ModelChecker, CompilesAfreshForEveryQueryWithoutReuse) {
    Checked fresh(kModel, withReuse(false));
    System* compiled = fresh.checker->getSystem();
    EXPECT_EQ(fresh.check("A[] n == 0"), JobFails);
    EXPECT_NE(fresh.checker->getSystem(), compiled);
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
