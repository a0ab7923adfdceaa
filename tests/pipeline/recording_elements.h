#ifndef TESSEL_TESTS_PIPELINE_RECORDING_ELEMENTS_H
#define TESSEL_TESTS_PIPELINE_RECORDING_ELEMENTS_H

// Pipeline elements over int items that write what happens to them into a
// shared log, so tests can check the order of calls across a chain.

#include <string>
#include <vector>

#include "pipeline/abstract_filter.h"
#include "pipeline/sink.h"

namespace pipeline_test {

using Log = std::vector<std::string>;

// A filter that logs every call and forwards items to its successor.
class RecordingFilter : public pipeline::AbstractFilter<int, int> {
  public:
    RecordingFilter(std::string name, Log& log) : name(std::move(name)), log(log) {}
    ~RecordingFilter() override { log.push_back(name + ".delete"); }

    void initialise() override { log.push_back(name + ".initialise"); }
    void finish() override { log.push_back(name + ".finish"); }
    void setProperty(const char* key, const void*) override {
        log.push_back(name + ".setProperty " + key);
    }
    bool put(int* item) override {
        log.push_back(name + ".put " + std::to_string(*item));
        return next->put(item);
    }

  private:
    std::string name;
    Log& log;
};

// A sink that logs the items it sees and answers with a fixed verdict.
class RecordingSink : public pipeline::Sink<int> {
  public:
    RecordingSink(std::string name, Log& log, bool answer = true)
        : name(std::move(name)), log(log), answer(answer) {}
    ~RecordingSink() override { log.push_back(name + ".delete"); }

    bool put(int* item) override {
        log.push_back(name + ".put " + std::to_string(*item));
        return answer;
    }

  private:
    std::string name;
    Log& log;
    bool answer;
};

}  // namespace pipeline_test

#endif
