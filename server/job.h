#pragma once

#include <cstdint>
#include <string>

#include "base/object.h"
#include "server/abstract_job.h"
#include "server/property_record.h"
#include "verifier/model/system.h"
#include "verifier/storage/trace.h"

// One query of the server: the compiled system it runs on, its property, the
// traces and the status the run leaves.
class Job : public AbstractJob {
  public:
    Job(System* system, const PropertyRecord& property) : system(system), property(property) {}

    void setTraces(const TraceRef& first, const TraceRef& second) override;
    void setStatus(int32_t code) override { status = code; }
    int32_t getPropertyKind() override { return property.kind; }
    QAMO::expression_t getProperty() override { return property.expression; }
    StatisticsCollector* getStatisticsCollector() override { return nullptr; }
    void progress() override {}
    // Ends the command with the message as its error answer.
    void error(const std::string& message) override;

    int32_t getStatus() const { return status; }
    const TraceRef& getTrace1() const { return trace1; }
    const TraceRef& getTrace2() const { return trace2; }
    const PropertyRecord& getRecord() const { return property; }
    System* getSystem() const { return system.get(); }

  private:
    base::Ref<System> system;
    PropertyRecord property;
    TraceRef trace1;
    TraceRef trace2;
    int32_t status = JobNotRun;
};
