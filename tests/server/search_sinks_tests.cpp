// The ends of a search: what they keep, what they publish, when they stop it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/property_keys.h"
#include "server/job.h"
#include "server/job_progress_filter.h"
#include "server/protocol_error.h"
#include "server/stop_sink.h"
#include "server/trace_stop_sink.h"
#include "tests/server/test_checker.h"

namespace {

// The element a sink notifies: records the stop requests and every bound.
struct Owner : pipeline::Connectable {
    // Only a stop published with the value true counts, so the tests can check the exact number of
    // requests.
    int stops = 0;
    std::vector<int32_t> bounds;

    // The key is matched by address, not by text, so a sink has to send the pipeline constants
    // themselves. The value comes untyped, and its key alone says how to read it: a bool for a
    // stop, an int32_t for a bound. Other keys are ignored.
    void setProperty(const char* key, const void* value) override {
        if (key == pipeline::KEY_STOP) stops += *static_cast<const bool*>(value) ? 1 : 0;
        if (key == pipeline::KEY_MINCOST) bounds.push_back(*static_cast<const int32_t*>(value));
    }
};

// The cost of a test state is its one variable.
int32_t valueCost(const SymbolicState* state) {
    return state->getVariables()[0];
}

// The single int is variable 0 of a state, the slot withCost writes and valueCost reads.
const char* const kModel = "int v; process P() { state A; init A; } system P;";

// Owns the states it makes and releases them at its end. It keeps a reference to the system, so it
// must be declared after the Checked that holds it.
struct States {
    explicit States(System& system) : system(system) {}

    System& system;
    std::vector<SymbolicState*> made;

    // The returned state still belongs to this struct; a test offers it to a sink but must not
    // release it.
    SymbolicState* withCost(int32_t cost) {
        SymbolicState* state = system.getInitialState();
        state->getVariables()[0] = cost;
        made.push_back(state);
        return state;
    }
    ~States() {
        for (SymbolicState* state : made) SymbolicState::release(state);
    }
};

TEST(StopSink, KeepsACopyOfTheLastStateAndStopsEachTime) {
    Checked checked(kModel, CheckerOptions{});
    // Taken before a state is requested, as the base for the count after the block.
    const uint32_t freeBefore = checked.checker->getSystem()->freeStateCount();
    {
        // Locals die in reverse order, so the sink ends before the owner it points to and the
        // states it was offered.
        States states{*checked.checker->getSystem()};
        Owner owner;
        StopSink sink(&owner, valueCost);
        SymbolicState* first = states.withCost(7);
        SymbolicState* second = states.withCost(9);
        EXPECT_TRUE(sink.put(first));
        EXPECT_TRUE(sink.put(second));
        ASSERT_NE(sink.getState(), nullptr);
        // Another address with the same cost of 9 shows a copy, not the offered pointer.
        EXPECT_NE(sink.getState(), second);
        EXPECT_EQ(valueCost(sink.getState()), 9);
        EXPECT_EQ(sink.getCost(), 9);
        EXPECT_EQ(owner.stops, 2);
    }
    // The copies went back to the system with the sink.
    EXPECT_GE(checked.checker->getSystem()->freeStateCount(), freeBefore + 2);
}

TEST(MinCostSink, KeepsTheFirstCheapestStateAndNeverStops) {
    Checked checked(kModel, CheckerOptions{});
    States states{*checked.checker->getSystem()};
    Owner owner;
    MinCostSink sink(&owner, valueCost);
    std::vector<SymbolicState*> offered;
    // 5 and the first 3 each lower the bound; the second 3 only ties with it and the 4 is worse.
    for (int32_t cost : {5, 3, 3, 4}) offered.push_back(states.withCost(cost));
    for (SymbolicState* state : offered) EXPECT_TRUE(sink.put(state));
    ASSERT_NE(sink.getState(), nullptr);
    EXPECT_EQ(valueCost(sink.getState()), 3);
    EXPECT_EQ(owner.stops, 0);
    // The largest int32_t is published before a state is offered. A tie taken as an improvement
    // would show here as a second 3.
    EXPECT_EQ(owner.bounds, (std::vector<int32_t>{2147483647, 5, 3}));
}

TEST(MinCostSink, FindsStatesOfAnyCost) {
    Checked checked(kModel, CheckerOptions{});
    States states{*checked.checker->getSystem()};
    Owner owner;
    MinCostSink sink(&owner, valueCost);
    // This cost equals the starting bound, so a sink that only tested for "less than the bound"
    // would keep nothing.
    sink.put(states.withCost(2147483647));
    ASSERT_NE(sink.getState(), nullptr);
    sink.put(states.withCost(1073741823));
    EXPECT_EQ(valueCost(sink.getState()), 1073741823);
}

TEST(TraceStopSink, KeepsTheLastWitness) {
    Owner owner;
    TraceStopSink sink(&owner);
    EXPECT_FALSE(sink.isFound());
    EXPECT_EQ(sink.getFirst(), -1);
    EXPECT_EQ(sink.getSecond(), -1);
    // An unequal pair followed by an equal one: the second put must replace both numbers, and 6, 6
    // must still count as found.
    WitnessPair loop(4, 9);
    WitnessPair deadlock(6, 6);
    EXPECT_TRUE(sink.put(&loop));
    EXPECT_TRUE(sink.put(&deadlock));
    EXPECT_TRUE(sink.isFound());
    EXPECT_EQ(sink.getFirst(), 6);
    EXPECT_EQ(sink.getSecond(), 6);
    EXPECT_EQ(owner.stops, 2);
}

struct CountingJob : Job {
    using Job::Job;
    int progressCalls = 0;
    void progress() override { ++progressCalls; }
};

// Answers true to the first state and false to the second, so a filter that returned a fixed
// answer would fail.
struct Answering : pipeline::Sink<SymbolicState> {
    std::vector<SymbolicState*> seen;
    bool put(SymbolicState* state) override {
        seen.push_back(state);
        return seen.size() % 2 == 1;
    }
};

TEST(JobProgressFilter, ReportsEachStateAndPassesTheAnswersOn) {
    base::Ref<CountingJob> job(new CountingJob(nullptr, PropertyRecord{}));
    JobProgressFilter* filter = JobProgressFilter::create();
    Answering next;
    filter->connect(&next);
    // The property travels as an untyped pointer, so it must be converted to AbstractJob* first;
    // the address of a base part can differ from that of the whole object.
    filter->setProperty(pipeline::KEY_JOB, static_cast<AbstractJob*>(job.get()));
    // Made-up addresses that serve only for comparison; neither may be dereferenced on the way.
    SymbolicState* a = reinterpret_cast<SymbolicState*>(0x10);
    SymbolicState* b = reinterpret_cast<SymbolicState*>(0x20);
    EXPECT_TRUE(filter->put(a));
    EXPECT_FALSE(filter->put(b));
    EXPECT_EQ(next.seen, (std::vector<SymbolicState*>{a, b}));
    EXPECT_EQ(job->progressCalls, 2);
    delete filter;
}

TEST(Job, StartsUnrunAndReportsErrorsAsProtocolErrors) {
    base::Ref<Job> job(new Job(nullptr, PropertyRecord{}));
    EXPECT_EQ(job->getStatus(), JobNotRun);
    EXPECT_FALSE(job->getTrace1());
    EXPECT_FALSE(job->getTrace2());
    EXPECT_EQ(verdictLetter(JobNotRun), nullptr);
    EXPECT_EQ(std::string(verdictLetter(JobMaybe)), "M");
    try {
        // The %s must come back unchanged, which shows that the message is not used as a format
        // string.
        job->error("Cannot %s this");
        FAIL();
    } catch (const ProtocolError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot %s this");
    }
}

}  // namespace
