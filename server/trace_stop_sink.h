#pragma once

#include <cstdint>

#include "pipeline/connectable.h"
#include "pipeline/sink.h"
#include "verifier/filters/witness_pair.h"

// The end of the liveness and leads-to searches: keeps the last witness pair
// (the trace ids of the state where a loop closes and of its successor, or
// one id twice) and tells the search to stop.
class TraceStopSink : public pipeline::Sink<WitnessPair> {
  public:
    explicit TraceStopSink(pipeline::Connectable* owner) : owner(owner) {}

    bool put(WitnessPair* pair) override;

    bool isFound() const { return found; }
    int32_t getFirst() const { return first; }
    int32_t getSecond() const { return second; }

  private:
    int32_t first = -1;
    int32_t second = -1;
    pipeline::Connectable* owner;
    bool found = false;
};
