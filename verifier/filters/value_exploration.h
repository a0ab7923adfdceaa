#ifndef TESSEL_VERIFIER_FILTERS_VALUE_EXPLORATION_H
#define TESSEL_VERIFIER_FILTERS_VALUE_EXPLORATION_H

// The values a network's variables take, found by exploring its discrete
// part (locations and variables) from the initial state with every clock
// constraint taken as satisfiable: each state is expanded with the zone of
// all non-negative clock valuations, through the network's own transition
// enumeration (synchronisation, broadcast, committed locations) and its
// compiled guards and updates, but without priorities, delays, urgency or
// invariants, which only take transitions away.
//
// Why that covers every search: a search's successor of a state with
// discrete part d and zone Z is computed from the same d by the same
// compiled code, and every clock step is monotone in the zone, so from the
// universal zone U (which contains Z) the same transition is enabled and
// leads to the same discrete part. By induction from the initial state,
// every discrete part any search visits is explored, whatever clock
// constants it extrapolates with (extrapolation only adds valuations, still
// within U), in any order, covering or list, and under symmetry reduction,
// whose representatives permute the variables and clocks of states that
// the exploration, being symmetric itself, also reaches.
//
// Errors: an update that fails (an assignment out of range, an index out
// of range) fails alike from every zone of the same discrete part, so its
// successor, which no search keeps either, is dropped. A guard or the
// initial state that cannot be evaluated ends the exploration without an
// answer: which parts of a guard are evaluated can depend on the zone.
// So does a discrete part that exceeds the limits, so the exploration costs
// a bounded amount before the caller falls back on what it knew before.

#include <cstdint>

#include "verifier/model/reachable_values.h"

class System;

struct ValueExploration {
    // Discrete parts explored and transitions taken.
    uint64_t states = 0;
    uint64_t transitions = 0;
    // The exploration reached its end within its limits and without an
    // error that stops it: `values` holds what the network's variables take.
    bool complete = false;
    ReachableValues values;
};

struct ValueExplorationLimits {
    uint64_t states = 1u << 16;
    uint64_t transitions = 1u << 20;
};

// Explores the compiled, finalised network. Meta variables from
// `metaCount` on (those the checker adds: depth counters, flags) are not
// part of a discrete part: each state starts them with the initial state's
// values. Only std::bad_alloc (and Bug) leave the call.
ValueExploration exploreValues(System& system, uint32_t metaCount,
                               const ValueExplorationLimits& limits = {});

#endif
