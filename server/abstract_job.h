#pragma once

#include <cstdint>
#include <string>

#include "base/object.h"
#include "model/expression.h"
#include "verifier/storage/trace.h"

class StatisticsCollector;

// Status codes of a job. A run sets Running when it starts and one of the
// verdicts when it ends.
enum JobStatus : int32_t {
    JobNotRun = 0,
    JobRunning = 1,
    JobHolds = 2,
    JobFails = 3,
    JobMaybe = 4,
    JobError = 5,
};

// The verdict letter the client receives for a status code: "T", "F", "M" or
// "E"; null for a status that is no verdict.
const char* verdictLetter(int32_t status);

// What a checker run reports back to whoever asked for it.
class AbstractJob : public base::Object {
  public:
    // The trace to the state found (or to the start of a loop), and the
    // loop's trace (empty when there is none).
    virtual void setTraces(const TraceRef& trace1, const TraceRef& trace2) = 0;
    virtual void setStatus(int32_t status) = 0;
    // 0 A[], 1 E<>, 2 E[], 3 A<>, 4 leads-to.
    virtual int32_t getPropertyKind() = 0;
    virtual QAMO::expression_t getProperty() = 0;
    // Handed to the search as its statistics collector; null for none.
    virtual StatisticsCollector* getStatisticsCollector() = 0;
    // Called for explored states.
    virtual void progress() = 0;
    // A failure of the run.
    virtual void error(const std::string& message) = 0;
};
