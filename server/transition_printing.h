#pragma once

#include <ostream>

#include "pipeline/abstract_filter.h"
#include "pipeline/sink.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/storage/successor_pair.h"

// Writes a state in the form the zoneFormat option chose: 0 every finite
// bound of the zone, 1 a minimal constraint system.
void writeState(std::ostream& out, const SymbolicState& state, int32_t zoneFormat);

// Writes the edge count of a transition, one line per edge (process index,
// edge number from 1) and ".".
void writeTransition(std::ostream& out, ConstEdgeArray edges);

// The stage of getTransitions between the copy (or priority) filter and the
// successor filter: restricts each transition's state by the guards, keeps
// it as the current source for the printing sink, and writes the record "2"
// of a transition whose guards hold but which yields no successor. A
// transition whose guards cannot hold is dropped silently.
class SourceFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    SourceFilter(std::ostream& out, int32_t zoneFormat) : out(out), zoneFormat(zoneFormat) {}

    bool put(SuccessorPair* pair) override;

    const SymbolicState* getSource() const { return source; }

  private:
    std::ostream& out;
    int32_t zoneFormat;
    const SymbolicState* source = nullptr;
};

// Writes the record "0" of each successor: the current source of its
// SourceFilter, the transition and the successor; takes every successor.
class PrintTransitionSink : public pipeline::Sink<SuccessorPair> {
  public:
    PrintTransitionSink(std::ostream& out, const SourceFilter& source, int32_t zoneFormat)
        : out(out), source(source), zoneFormat(zoneFormat) {}

    bool put(SuccessorPair* pair) override;

  private:
    std::ostream& out;
    const SourceFilter& source;
    int32_t zoneFormat;
};
