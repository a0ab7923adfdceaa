#pragma once

#include <list>

#include "server/path.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/tctl_expression.h"
#include "verifier/storage/trace.h"

class FilterConfiguration;

// Replays a trace's transitions from the initial state through the registry's
// successor and delay filters alone, so that every state of the path is
// recomputed from the one before it. `candidates` receives the last nodes of
// every path that reproduces the whole trace, in the order the pipeline
// produced them. The initial state is copied, never taken over.
void collectCandidates(const FilterConfiguration& registry, const SymbolicState* initial,
                       Trace& trace, std::list<PathRef>& candidates);

// The last node of the first candidate path whose final state satisfies the
// formula at least in part; without a formula the first candidate. Null when
// there is none.
PathRef rebuildPath(const FilterConfiguration& registry, const SymbolicState* initial, Trace& trace,
                    TCTLExpression* formula);

// Whether the network runs along the trace to a state that the formula keeps
// in part: each step takes the trace's transition among all those enabled,
// through the registry's transition, copy (the priority filter in a network
// with priorities), successor and delay filters, and nothing extrapolates
// or splits a zone, so every state replayed holds exactly the valuations
// that the steps reach. A witness of a search that replays is a real run,
// whatever the search's extrapolation joined.
bool replaysExactly(const FilterConfiguration& registry, const SymbolicState* initial,
                    Trace& trace, TCTLExpression* formula);
