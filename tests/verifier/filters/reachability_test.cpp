// The reachability checker on tiny networks: verdicts with every kind of
// extrapolation, the stages the registry leaves out, the stop protocol,
// replays of a kept list through the expansion filter, and recovery from a
// search that failed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/verifier/filters/checker_fixture.h"
#include "verifier/filters/expansion_filter.h"
#include "verifier/filters/filter_names.h"
#include "verifier/filters/reachability_filter.h"
#include "verifier/model/and_expr.h"
#include "verifier/model/difference_bound_log.h"
#include "verifier/model/refused_assignment.h"
#include "verifier/storage/bit_state_hashing_passed_waiting_list.h"
#include "verifier/storage/random_sorting_filter.h"
#include "verifier/storage/shared_sweep_line_passed_waiting_list.h"

namespace {

using namespace filtertest;

class Reachability : public CheckerTest {
  protected:
    // Builds the filter from the registry with the common properties.
    ReachabilityFilter& build(System* system, const NormalisationInfo* info = nullptr,
                              PassedWaitingListFactory lists = &breadthFirstList) {
        if (info == nullptr) info = &emptyInfo;
        filter.reset(ReachabilityFilter::create(registry));
        setCommonProperties(*filter, system, store.get(), info, &spaceOptimisation, lists);
        return *filter;
    }
    // One run for the formula; the sink keeps what it was offered.
    StopSink& run(System& system, const TCTLExpressionRef& formula, bool stops = true,
                  bool lowerUpper = true) {
        sink = std::make_unique<StopSink>(filter.get());
        sink->stops = stops;
        filter->connect(sink.get());
        filter->setProperty(pipeline::KEY_EXPRESSION, formula.get());
        filter->setProperty(pipeline::KEY_EXTRAPOLATE_LU, &lowerUpper);
        filter->initialise();
        SymbolicState* state = initial(system);
        try {
            filter->put(state);
        } catch (...) {
            SymbolicState::release(state);
            filter->finish();
            throw;
        }
        SymbolicState::release(state);
        filter->finish();
        return *sink;
    }
    void TearDown() override {
        sink.reset();
        filter.reset();
        CheckerTest::TearDown();
    }

    NormalisationInfo emptyInfo;
    std::unique_ptr<ReachabilityFilter> filter;
    std::unique_ptr<StopSink> sink;
};

// P: A loops with y >= 1, y := 0 (x is never reset, so without
// extrapolation x - y grows for ever) and goes to B when x >= 5, and to C
// when x - y < 0, which never holds. Q: R goes to M (z <= 2) while z <= 1,
// and from M to T when z >= 3, which never holds.
struct Growing {
    explicit Growing(bool difference) : builder(6) {
        Process* p = builder.process("P", 3);
        a = builder.location(p, 0, "A");
        b = builder.location(p, 1, "B");
        c = builder.location(p, 2, "C");
        builder
            .edge(p, a, a, clocks({constraint(0, 2, -1, false)}), 0,
                  ExpressionRef(new ResetClock(2, 0)))
            ->setClockSets({}, {2});
        builder.edge(p, a, b, clocks({constraint(0, 1, -5, false)}));
        if (difference) builder.edge(p, a, c, clocks({constraint(1, 2, 0, true)}));
        Process* q = builder.process("Q", 3);
        r = builder.location(q, 0, "R");
        m = builder.location(q, 1, "M", clocks({constraint(3, 0, 2, false)}));
        t = builder.location(q, 2, "T");
        builder.edge(q, r, m, clocks({constraint(3, 0, 1, false)}));
        builder.edge(q, m, t, clocks({constraint(0, 3, -3, false)}));
        system = builder.finish();
    }
    NetworkBuilder builder;
    Location *a, *b, *c, *r, *m, *t;
    base::Ref<System> system;
};

TEST_F(Reachability, ExtrapolationKeepsTheAnswers) {
    ClockInfo::add("z");
    struct Case {
        const char* normalisation;
        bool difference;
    };
    const Case cases[] = {
        {filter_names::NORMALISATION, true},
        {filter_names::LOCAL_NORMALISATION, false},
        {filter_names::LU_LOCAL_NORMALISATION, false},
    };
    for (const Case& k : cases) {
        registry.alias(filter_names::NORMALISATION, k.normalisation);
        Growing net(k.difference);
        struct Query {
            TCTLExpressionRef formula;
            bool found;
        };
        std::vector<Query> queries = {{at(0, net.b), true}, {at(1, net.t), false}};
        if (k.difference) queries.push_back({at(0, net.c), false});
        for (const Query& query : queries) {
            NormalisationInfo info;
            query.formula->accept(info);
            build(net.system.get(), &info);
            const StopSink& found = run(*net.system, query.formula);
            EXPECT_EQ(found.kept != nullptr, query.found) << k.normalisation;
        }
    }
}

TEST_F(Reachability, ClockConditionsOfTheQueryRestrictTheStateFound) {
    ClockInfo::add("z");
    Growing net(false);
    // B with x < 7: found, and the state kept lies inside the condition.
    TCTLExpressionRef formula(new AndExpr(at(0, net.b), clocks({constraint(1, 0, 7, true)})));
    NormalisationInfo info;
    formula->accept(info);
    build(net.system.get(), &info);
    const StopSink& found = run(*net.system, formula);
    ASSERT_NE(found.kept, nullptr);
    EXPECT_EQ(entry(*found.kept, 1, 0), dbm_lt(7));
    EXPECT_EQ(found.kept->locations()[0], net.b);
}

// A --> B --> C, each once; D behind an invariant that fails.
struct Line {
    Line() : builder(4) {
        Process* p = builder.process("P", 4);
        a = builder.location(p, 0, "A");
        b = builder.location(p, 1, "B");
        c = builder.location(p, 2, "C");
        d = builder.location(p, 3, "D", clocks({constraint(1, 0, 0, true)}));
        builder.edge(p, a, b);
        builder.edge(p, b, c);
        builder.edge(p, c, d);
        system = builder.finish();
    }
    NetworkBuilder builder;
    Location *a, *b, *c, *d;
    base::Ref<System> system;
};

int listsMade = 0;
PassedWaitingList* countedList() {
    ++listsMade;
    return breadthFirstList();
}

TEST_F(Reachability, StagesTheRegistryLeavesOutAndTheStopProtocol) {
    Line net;
    const TCTLExpressionRef never = data(constant(0));

    // Without a query filter every new state reaches the sink.
    registry.erase(filter_names::QUERY);
    build(net.system.get());
    EXPECT_EQ(run(*net.system, never, false).offered, 3);

    // A second factory is ignored (the expansion filter made its own list).
    listsMade = 0;
    build(net.system.get(), nullptr, &countedList);
    PassedWaitingList* list = filter->getList();
    filter->setProperty(pipeline::KEY_PWLISTFACTORY, listFactoryValue(&countedList));
    EXPECT_EQ(filter->getList(), list);
    EXPECT_EQ(listsMade, 2);

    // A sink that stops at the initial state ends the search there; the next
    // search starts afresh: it replays the initial state and goes on from
    // the waiting states.
    EXPECT_EQ(run(*net.system, never).offered, 1);
    EXPECT_EQ(list->size(), 1u);
    EXPECT_EQ(run(*net.system, never, false).offered, 3);

    // A sorting filter puts the observable filter in front.
    registry.setFactory(filter_names::SORTING,
                        []() -> pipeline::Connectable* { return RandomSortingFilter::create(); });
    build(net.system.get());
    filter->initialise();
    EXPECT_EQ(
        dynamic_cast<pipeline::ObservableFilter<SymbolicState>*>(filter->getEntry()) != nullptr,
        true);
    EXPECT_EQ(run(*net.system, never, false).offered, 3);
}

TEST_F(Reachability, AnInitialStateOutsideItsInvariantFindsNothing) {
    Line net;
    net.system->processes[0]->initial = net.d;
    build(net.system.get());
    sink = std::make_unique<StopSink>(filter.get());
    filter->connect(sink.get());
    TCTLExpressionRef always = data(constant(1));
    filter->setProperty(pipeline::KEY_EXPRESSION, always.get());
    filter->initialise();
    // The zone of D's invariant is empty: the delay filter drops the state.
    SymbolicState* state = SymbolicState::allocate(*net.system);
    state->setLocation(0, net.d);
    region::setZero(state->zone);
    filter->put(state);
    SymbolicState::release(state);
    filter->finish();
    EXPECT_EQ(sink->offered, 0);
    EXPECT_EQ(filter->getList()->storedCount(), 0u);
}

TEST_F(Reachability, AKeptListIsReplayedWithItsTransientStatesEveryTime) {
    // A --> C (committed) --> B: the passed list never keeps C.
    NetworkBuilder builder(3);
    Process* p = builder.process("P", 3);
    Location* a = builder.location(p, 0, "A");
    Location* c = builder.location(p, 1, "C", {}, true);
    Location* b = builder.location(p, 2, "B");
    builder.edge(p, a, c);
    builder.edge(p, c, b);
    base::Ref<System> system = builder.finish();

    build(system.get());
    EXPECT_EQ(run(*system, data(constant(0))).kept, nullptr);  // explores and stores
    EXPECT_EQ(filter->getList()->storedCount(), 2u);
    for (int search = 0; search < 2; ++search) {
        const StopSink& found = run(*system, at(0, c));
        ASSERT_NE(found.kept, nullptr) << search;
        EXPECT_EQ(found.kept->locations()[0], c);
    }
}

// A loops while x >= 2 and resets x; B follows while y <= 9. Each turn
// pushes y - x up by 2: inclusion keeps a zone of A for each until the
// extrapolation forgets the difference, while simulation under the
// constants of A (x compared only from below, y only from above) covers
// them all by the first. A kept list filled under one way of covering is
// not taken on under the other.
TEST_F(Reachability, AKeptListIsNotTakenOnUnderAnotherWayOfCovering) {
    registry.alias(filter_names::NORMALISATION, filter_names::LU_LOCAL_NORMALISATION);
    NetworkBuilder builder(2);
    Process* p = builder.process("P", 2);
    Location* a = builder.location(p, 0, "A");
    Location* b = builder.location(p, 1, "B");
    builder
        .edge(p, a, a, clocks({constraint(0, 1, -2, false)}), 0,
              ExpressionRef(new ResetClock(1, 0)))
        ->setClockSets({}, {1});
    builder.edge(p, a, b, clocks({constraint(2, 0, 9, false)}));
    base::Ref<System> system = builder.finish();

    const TCTLExpressionRef nothing = data(constant(0));
    build(system.get());
    run(*system, nothing, true, false);
    const uint32_t byInclusion = filter->getList()->storedCount();
    build(system.get());
    run(*system, nothing, true, true);
    const uint32_t bySimulation = filter->getList()->storedCount();
    EXPECT_EQ(bySimulation, 2u) << "one zone of A, one of B";
    EXPECT_GT(byInclusion, bySimulation);

    run(*system, nothing, true, false);
    EXPECT_EQ(filter->getList()->storedCount(), byInclusion);
    run(*system, nothing, true, true);
    EXPECT_EQ(filter->getList()->storedCount(), bySimulation);
    EXPECT_NE(run(*system, at(0, b)).kept, nullptr);
}

// Lists that cannot enumerate what they hold: the sweep-line list (over the
// measures of the network under test) and bit-state hashing.
std::vector<ProgressMeasure> sweepMeasures;
PassedWaitingList* sweepLineList() {
    return createSharedSweepLinePassedWaitingList(0, 0, sweepMeasures);
}
PassedWaitingList* bitStateList() {
    return createBitStateHashingPassedWaitingList(0);
}

TEST_F(Reachability, AListThatCannotBeReplayedIsNotKept) {
    // A --> B, with a constant progress measure.
    NetworkBuilder builder(2);
    Process* p = builder.process("P", 2);
    Location* a = builder.location(p, 0, "A");
    Location* b = builder.location(p, 1, "B");
    builder.edge(p, a, b);
    base::Ref<System> system = builder.finish();
    sweepMeasures = {ProgressMeasure{nullptr, constant(0)}};
    system->progressMeasures = sweepMeasures;

    for (PassedWaitingListFactory lists : {&sweepLineList, &bitStateList}) {
        build(system.get(), nullptr, lists);
        EXPECT_EQ(run(*system, data(constant(0))).kept, nullptr);  // explores everything
        const StopSink& found = run(*system, at(0, b));
        ASSERT_NE(found.kept, nullptr) << "B is reachable whatever the list held";
        EXPECT_EQ(found.kept->locations()[0], b);
    }
    sweepMeasures.clear();
}

// Fails while set, as an evaluation error in a guard would.
bool failing = false;
class FailingWhileSet : public Expression {
  public:
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState*) override {
        if (failing) throw CannotEvaluateExpression("Division by zero", 1, 2);
        return 1;
    }
};

TEST_F(Reachability, AFailedSearchLeavesNoHalfExpandedList) {
    // A --> B and A --(fails)--> C --> D.
    NetworkBuilder builder(4);
    Process* p = builder.process("P", 4);
    Location* a = builder.location(p, 0, "A");
    Location* b = builder.location(p, 1, "B");
    Location* c = builder.location(p, 2, "C");
    Location* d = builder.location(p, 3, "D");
    builder.edge(p, a, b);
    ExpressionRef fails(new FailingWhileSet());
    builder.edge(p, a, c)->setGuard(fails, data(fails), "fails");
    builder.edge(p, c, d);
    base::Ref<System> system = builder.finish();

    build(system.get());
    failing = true;
    EXPECT_THROW(run(*system, at(0, d)), CannotEvaluateExpression);
    failing = false;
    const StopSink& found = run(*system, at(0, d));
    ASSERT_NE(found.kept, nullptr);
    EXPECT_EQ(found.kept->locations()[0], d);
}

// An update whose assignment is out of range once the search has logged a
// bound it did not split along (it logs one itself, then tells the
// refusal): the search raises the error, ends as a stop would, or goes on
// as a survey, as its caller chose; in neither of the last two is anything
// raised, and the search counts as having passed over an error.
TEST_F(Reachability, AnErrorOnceTheLogGrewIsRaisedEndsTheSearchOrIsSurveyedPast) {
    class LogsAndRefuses : public Expression {
      public:
        explicit LogsAndRefuses(System*& system) : system(system) {}
        void accept(ExpressionVisitor&) override {}
        int32_t evaluate(PublicState*) override {
            system->differenceBounds()->record(1, 2, 5, false);
            throw CannotEvaluateExpression("Assignment is out of range", 3, 4);
        }
        bool update(SymbolicState&, RefusedAssignment& refused) override {
            system->differenceBounds()->record(1, 2, 5, false);
            refused.message = "Assignment is out of range";
            refused.position = QAMO::position_t(3, 4);
            return false;
        }
        System*& system;
    };
    // A --(refused)--> C, A --> B --> D.
    System* built = nullptr;
    NetworkBuilder builder(4);
    Process* p = builder.process("P", 4);
    Location* a = builder.location(p, 0, "A");
    Location* b = builder.location(p, 1, "B");
    Location* c = builder.location(p, 2, "C");
    Location* d = builder.location(p, 3, "D");
    builder.edge(p, a, c, {}, 0, ExpressionRef(new LogsAndRefuses(built)));
    builder.edge(p, a, b);
    builder.edge(p, b, d);
    base::Ref<System> system = builder.finish();
    built = system.get();
    const std::shared_ptr<DifferenceBoundLog>& log = system->differenceBounds();

    using Choice = ReachabilityFilter::UnsplitErrors;
    for (Choice choice : {Choice::Raise, Choice::End, Choice::Survey}) {
        SCOPED_TRACE(static_cast<int>(choice));
        build(system.get());
        log->clear();
        log->beginSearch(false);
        log->markRead(0);
        filter->onUnsplitErrors(choice);
        if (choice == Choice::Raise) {
            EXPECT_THROW(run(*system, at(0, d)), CannotEvaluateExpression);
            continue;
        }
        const StopSink& found = run(*system, at(0, d));
        EXPECT_TRUE(log->grewAfterRead());
        EXPECT_TRUE(filter->passedOverErrors());
        EXPECT_TRUE(filter->surveyed());
        if (choice == Choice::End) {
            // Stopped after A's expansion, before B's.
            EXPECT_EQ(found.kept, nullptr);
            EXPECT_EQ(filter->expandedCount(), 1u);
        } else {
            ASSERT_NE(found.kept, nullptr);
            EXPECT_EQ(found.kept->locations()[0], d);
        }
    }
    log->beginSearch(true);
}

}  // namespace

namespace {

// A survey is the search it is set for, and a search that went on as one
// leaves the next search a plain one: a search that starts without being
// set for a survey stops at the first state found.
TEST_F(Reachability, ASurveyIsTheNextSearchOnly) {
    // A --> B --> C.
    NetworkBuilder builder(3);
    Process* p = builder.process("P", 3);
    Location* a = builder.location(p, 0, "A");
    Location* b = builder.location(p, 1, "B");
    Location* c = builder.location(p, 2, "C");
    builder.edge(p, a, b);
    builder.edge(p, b, c);
    base::Ref<System> system = builder.finish();
    auto searchFor = [&](Location* goal, bool survey) {
        build(system.get());
        filter->setSurvey(survey);
        return run(*system, at(0, goal)).kept != nullptr;
    };
    EXPECT_TRUE(searchFor(b, true));
    EXPECT_TRUE(filter->surveyed());
    // Expanded A, B and C, past the state found.
    EXPECT_EQ(filter->expandedCount(), 3u);
    EXPECT_TRUE(searchFor(b, false));
    EXPECT_FALSE(filter->surveyed());
    EXPECT_EQ(filter->expandedCount(), 1u);
    // goOn turns the stopped search into one; the next search on the same
    // list does not inherit it.
    build(system.get());
    sink = std::make_unique<StopSink>(filter.get());
    filter->connect(sink.get());
    const TCTLExpressionRef goal = at(0, b);
    filter->setProperty(pipeline::KEY_EXPRESSION, goal.get());
    filter->initialise();
    SymbolicState* state = initial(*system);
    filter->put(state);
    EXPECT_FALSE(filter->surveyed());
    filter->goOn();
    EXPECT_TRUE(filter->surveyed());
    filter->put(state);
    EXPECT_FALSE(filter->surveyed());
    SymbolicState::release(state);
    filter->finish();
}

}  // namespace
