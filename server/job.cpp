#include "server/job.h"

#include "server/protocol_error.h"

const char* verdictLetter(int32_t status) {
    switch (status) {
        case JobHolds:
            return "T";
        case JobFails:
            return "F";
        case JobMaybe:
            return "M";
        case JobError:
            return "E";
        default:
            return nullptr;
    }
}

void Job::setTraces(const TraceRef& first, const TraceRef& second) {
    // Both new traces are held before the old ones go, so a trace handed in
    // again survives.
    TraceRef newFirst = first;
    TraceRef newSecond = second;
    trace1 = std::move(newFirst);
    trace2 = std::move(newSecond);
}

void Job::error(const std::string& message) {
    // The message is the run's; it only ever fills the format's argument.
    throw ProtocolError("%s", message.c_str());
}
