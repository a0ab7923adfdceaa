/*
 * Tests how pipeline elements pass items on, who has the last word on the answer, and who deletes
 * whom. The elements write each call into a log shared by the whole test, and the test compares
 * that log with the exact sequence it expects. Since destructors write to the log too, it must
 * outlive every element: it is declared first, and where deletions are checked the elements live
 * in an inner block. Sinks on the stack are only connected, while those made with new are handed
 * to an owner that deletes them.
 */
#include <gtest/gtest.h>

#include "pipeline/abstract_filter.h"
#include "pipeline/compound_filter.h"
#include "pipeline/connectable_collection.h"
#include "pipeline/function_to_sink_adapter.h"
#include "pipeline/observable_filter.h"
#include "pipeline/while.h"
#include "tests/pipeline/recording_elements.h"

namespace {

using pipeline_test::Log;
using pipeline_test::RecordingFilter;
using pipeline_test::RecordingSink;

// The fan-out answers true only if no sink refuses, so with no sinks at all it is true. A refusal
// ends the round: "third" never sees the item and leaves no entry.
TEST(While, OffersItemsInConnectionOrderUntilOneRefuses) {
    Log log;
    RecordingSink first("first", log), refusing("refusing", log, false), third("third", log);
    pipeline::While<int> fanOut;
    int item = 7;
    EXPECT_TRUE(fanOut.put(&item));  // no sinks

    fanOut.connect(&first);
    fanOut.connect(&refusing);
    fanOut.connect(&third);
    EXPECT_FALSE(fanOut.put(&item));
    EXPECT_EQ(log, (Log{"first.put 7", "refusing.put 7"}));
}

// Connecting appends without looking for duplicates, so a sink connected twice gets the item
// twice, at both of its positions.
TEST(While, ConnectingTwiceKeepsBothInOrder) {
    Log log;
    RecordingSink a("a", log), b("b", log);
    pipeline::While<int> fanOut;
    fanOut.connect(&a);
    fanOut.connect(&b);
    fanOut.connect(&a);
    int item = 1;
    EXPECT_TRUE(fanOut.put(&item));
    EXPECT_EQ(log, (Log{"a.put 1", "b.put 1", "a.put 1"}));
}

// Unlike the fan-out, a filter has a single successor. "old" gets nothing, and the false answer
// shows that the verdict comes from "current".
TEST(AbstractFilter, SecondConnectReplacesTheSuccessor) {
    Log log;
    RecordingSink old("old", log), current("current", log, false);
    RecordingFilter filter("f", log);
    filter.connect(&old);
    filter.connect(&current);
    int item = 3;
    EXPECT_FALSE(filter.put(&item));
    EXPECT_EQ(log, (Log{"f.put 3", "current.put 3"}));
}

// Answers beforePut with a fixed verdict and afterPut with the successor's answer, turned round if
// asked.
class ScriptedObserver : public pipeline::ObservableFilter<int>::Observer {
  public:
    ScriptedObserver(Log& log, bool admit, bool invert) : log(log), admit(admit), invert(invert) {}
    bool beforePut(int* item) override {
        log.push_back("before " + std::to_string(*item));
        return admit;
    }
    // The log gets the answer as it arrived from the successor, not the possibly inverted one that
    // is returned.
    bool afterPut(bool passed) override {
        log.push_back(std::string("after ") + (passed ? "true" : "false"));
        return invert ? !passed : passed;
    }

  private:
    Log& log;
    bool admit;
    bool invert;
};

// A refusal in beforePut ends the call with false: neither the sink nor afterPut is reached, and
// "before 4" is the only entry. Otherwise afterPut receives the successor's answer and what it
// returns becomes the result, so a refused item can still come out as true.
TEST(ObservableFilter, AnswersFollowTheObserver) {
    struct Case {
        const char* name;
        bool admit;
        bool invert;
        bool downstream;
        bool expected;
        Log expectedLog;
    };
    const Case cases[] = {
        {"refused before the successor", false, false, true, false, {"before 4"}},
        {"passes the successor's yes",
         true,
         false,
         true,
         true,
         {"before 4", "sink.put 4", "after true"}},
        {"passes the successor's no",
         true,
         false,
         false,
         false,
         {"before 4", "sink.put 4", "after false"}},
        {"afterPut has the last word",
         true,
         true,
         false,
         true,
         {"before 4", "sink.put 4", "after false"}},
    };
    for (const Case& c : cases) {
        Log log;
        ScriptedObserver observer(log, c.admit, c.invert);
        RecordingSink sink("sink", log, c.downstream);
        pipeline::ObservableFilter<int> filter(&observer);
        filter.connect(&sink);
        int item = 4;
        EXPECT_EQ(filter.put(&item), c.expected) << c.name;
        EXPECT_EQ(log, c.expectedLog) << c.name;
    }
}

// A null observer is allowed and behaves like the default one: the item goes through and the
// successor's answer comes back unchanged.
TEST(ObservableFilter, DefaultAndMissingObserversReturnTheSuccessorsAnswer) {
    using Observer = pipeline::ObservableFilter<int>::Observer;
    Observer defaults;
    for (bool downstream : {true, false}) {
        // The cast is needed because a braced list in a range-based for must have elements of one
        // type.
        for (Observer* observer : {&defaults, static_cast<Observer*>(nullptr)}) {
            Log log;
            RecordingSink sink("sink", log, downstream);
            pipeline::ObservableFilter<int> filter(observer);
            filter.connect(&sink);
            int item = 9;
            EXPECT_EQ(filter.put(&item), downstream);
            EXPECT_EQ(log, (Log{"sink.put 9"}));
        }
    }
}

// Every pass, and the final deletion, runs from the newest member to the oldest. The collection
// owns what is added, so leaving the block deletes the members.
TEST(ConnectableCollection, NotifiesAndDeletesNewestFirst) {
    Log log;
    {
        pipeline::ConnectableCollection members;
        members.add(new RecordingFilter("first", log));
        members.add(new RecordingFilter("second", log));
        members.add(new RecordingFilter("third", log));
        members.initialiseAll();
        members.setPropertyAll("k", nullptr);
        members.finishAll();
    }
    EXPECT_EQ(log, (Log{"third.initialise", "second.initialise", "first.initialise",
                        "third.setProperty k", "second.setProperty k", "first.setProperty k",
                        "third.finish", "second.finish", "first.finish", "third.delete",
                        "second.delete", "first.delete"}));
}

// Clearing deletes the members at once instead of waiting for the destructor, again newest first,
// and leaves a collection that can be filled anew.
TEST(ConnectableCollection, ClearEmptiesAndCollectionStaysUsable) {
    Log log;
    pipeline::ConnectableCollection members;
    members.add(new RecordingFilter("a", log));
    members.add(new RecordingFilter("b", log));
    members.clear();
    EXPECT_TRUE(members.empty());
    EXPECT_EQ(log, (Log{"b.delete", "a.delete"}));
    members.add(new RecordingFilter("c", log));
    EXPECT_EQ(members.size(), 1u);
}

// A member that grows its collection while it is being initialised.
class GrowingMember : public pipeline::Connectable {
  public:
    GrowingMember(pipeline::ConnectableCollection& owner, Log& log) : owner(owner), log(log) {}
    void initialise() override {
        log.push_back("grower.initialise");
        // Adds to the collection in the middle of its own pass, so the walk has to survive a
        // change of its storage.
        owner.add(new RecordingFilter("latecomer", log));
    }

  private:
    pipeline::ConnectableCollection& owner;
    Log& log;
};

// The walk goes from the grower down to "old", and the latecomer lands behind the point where it
// started, so it misses initialise but gets finish. The grower logs nothing except its initialise,
// hence its absence from the other passes.
TEST(ConnectableCollection, MemberAddedDuringAPassJoinsTheNextPass) {
    Log log;
    {
        pipeline::ConnectableCollection members;
        members.add(new RecordingFilter("old", log));
        members.add(new GrowingMember(members, log));
        members.initialiseAll();
        members.finishAll();
    }
    EXPECT_EQ(log, (Log{"grower.initialise", "old.initialise", "latecomer.finish", "old.finish",
                        "latecomer.delete", "old.delete"}));
}

TEST(Generator, OwnedSinkIsDeletedWhenReplacedAndWithItsOwner) {
    Log log;
    {
        RecordingFilter inner("inner", log);
        auto* firstAdapter = new RecordingSink("adapter1", log);
        inner.setOwnedSink(firstAdapter);
        // Setting the pointer already held must not delete it, or the filter would be left with a
        // dangling sink.
        inner.setOwnedSink(firstAdapter);  // same adapter again: kept
        EXPECT_EQ(log, Log{});
        inner.setOwnedSink(new RecordingSink("adapter2", log));
        EXPECT_EQ(log, (Log{"adapter1.delete"}));
    }
    // The filter's own destructor body runs before the part that releases the sink, so
    // inner.delete precedes adapter2.delete.
    EXPECT_EQ(log, (Log{"adapter1.delete", "inner.delete", "adapter2.delete"}));
}

TEST(FunctionToSinkAdapter, ReturnsTheFunctionsAnswer) {
    int seen = 0;
    // Captures seen by reference, so the value arrives here even if the adapter keeps a copy of
    // the lambda.
    auto onlyEven = [&seen](int* item) {
        seen = *item;
        return *item % 2 == 0;
    };
    pipeline::FunctionToSinkAdapter<decltype(onlyEven), int> adapter(onlyEven);
    int odd = 3, even = 4;
    EXPECT_FALSE(adapter.put(&odd));
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(adapter.put(&even));
    EXPECT_EQ(seen, 4);
}

}  // namespace
