// One small chain driven through a whole run: configure, connect, initialise,
// put, a stop request sent upwards from the sink, finish, delete.

#include <gtest/gtest.h>

#include <cstring>

#include "pipeline/compound_filter.h"
#include "pipeline/function_to_sink_adapter.h"
#include "pipeline/property_keys.h"
#include "pipeline/while.h"
#include "tests/pipeline/recording_elements.h"

namespace {

using pipeline_test::Log;
using pipeline_test::RecordingSink;

// Multiplies items by the factor its property gives.
class Scale : public pipeline::AbstractFilter<int, int> {
  public:
    explicit Scale(Log& log) : log(log) {}
    ~Scale() override { log.push_back("scale.delete"); }

    void setProperty(const char* key, const void* value) override {
        if (key == pipeline::KEY_SPACEOPT) {
            factor = *static_cast<const int32_t*>(value);
            log.push_back("scale.factor " + std::to_string(factor));
        }
    }
    void initialise() override { log.push_back("scale.initialise"); }
    void finish() override { log.push_back("scale.finish"); }
    bool put(int* item) override {
        *item *= factor;
        return next->put(item);
    }

  private:
    Log& log;
    int32_t factor = 1;
};

// Refuses everything once a stop request reached it.
class StopGate : public pipeline::AbstractFilter<int, int> {
  public:
    explicit StopGate(Log& log) : log(log) {}
    ~StopGate() override { log.push_back("gate.delete"); }

    void setProperty(const char* key, const void* value) override {
        if (key == pipeline::KEY_STOP) {
            stopped = *static_cast<const bool*>(value);
            log.push_back("gate.stop");
        }
    }
    void initialise() override {
        stopped = false;
        log.push_back("gate.initialise");
    }
    void finish() override { log.push_back("gate.finish"); }
    bool put(int* item) override { return !stopped && next->put(item); }

  private:
    Log& log;
    bool stopped = false;
};

// The head: scale, then the gate, then out. The gate reaches the head's own
// successor through an adapter that the gate owns, wired at initialise.
class Chain : public pipeline::CompoundFilter<int, int> {
  public:
    explicit Chain(Log& log) : scale(new Scale(log)), gate(new StopGate(log)) {
        members.add(scale);
        members.add(gate);
    }

    void initialise() override {
        CompoundFilter::initialise();
        auto toSuccessor = [this](int* item) { return next->put(item); };
        auto* adapter =
            new pipeline::FunctionToSinkAdapter<decltype(toSuccessor), int>(toSuccessor);
        gate->setOwnedSink(adapter);
        gate->connect(adapter);
        scale->connect(gate);
    }

    bool put(int* item) override { return scale->put(item); }

  private:
    Scale* scale;
    StopGate* gate;
};

// Keeps the first item of at least 10 and asks the head to stop.
class FirstLargeSink : public pipeline::Sink<int> {
  public:
    explicit FirstLargeSink(pipeline::Connectable* head) : head(head) {}

    bool put(int* item) override {
        if (*item < 10) return true;
        found = *item;
        static const bool yes = true;
        head->setProperty(pipeline::KEY_STOP, &yes);
        return false;
    }

    int found = 0;

  private:
    pipeline::Connectable* head;
};

TEST(RunProtocol, ConfiguredChainRunsUntilTheSinkStopsIt) {
    Log log;
    pipeline::Filter<int, int>* head = new Chain(log);
    RecordingSink counter("counter", log);
    FirstLargeSink keeper(head);
    pipeline::While<int> out;
    out.connect(&counter);
    out.connect(&keeper);

    // A key with the right text but not the shared constant is someone
    // else's key: nobody reacts to it.
    char lookalike[32];
    std::strcpy(lookalike, "old-quellant:SPACEOPT");
    ASSERT_STREQ(lookalike, pipeline::KEY_SPACEOPT);
    const int32_t ignored = 100;
    head->setProperty(lookalike, &ignored);

    const int32_t factor = 3;
    head->setProperty(pipeline::KEY_SPACEOPT, &factor);
    head->connect(&out);
    head->initialise();

    std::vector<bool> answers;
    for (int i = 1; i <= 6; ++i) {
        int item = i;
        answers.push_back(head->put(&item));
    }
    head->finish();
    EXPECT_EQ(keeper.found, 12);
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, false, false, false}));

    delete static_cast<pipeline::Connectable*>(head);

    EXPECT_EQ(log, (Log{"scale.factor 3", "gate.initialise", "scale.initialise", "counter.put 3",
                        "counter.put 6", "counter.put 9", "counter.put 12", "gate.stop",
                        "gate.finish", "scale.finish", "gate.delete", "scale.delete"}));
}

}  // namespace
