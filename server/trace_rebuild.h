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
