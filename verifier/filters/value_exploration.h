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
// A discrete part keeps the followed variables of a projection alone
// (verifier/model/value_projection.h): the variables the caller wants the
// values of, and what they are computed from. Guards that read anything
// else are taken as holding and updates that write none of them are left
// out, so the parts explored cover the projection of every run; a variable
// that is not followed gets every value of its declared range.
//
// Errors: an update that fails (an assignment out of range, an index out
// of range) fails alike from every zone of the same discrete part, so its
// successor, which no search keeps either, is dropped. A guard or the
// initial state that cannot be evaluated ends the exploration without an
// answer: which parts of a guard are evaluated can depend on the zone.
//
// Cost: the exploration stops without an answer past any of its limits
// (parts, transitions, words of the parts kept, evaluation steps of every
// guard, update and initialiser it runs), or when memory runs out inside
// it; the caller then keeps what it knew before. Its memory is the words
// of the parts kept (in blocks of 64 KiB), a hash table of at most 16
// bytes per part, and a few states at a time; its time is that of its
// transitions and of the steps their code takes.

#include <cstdint>

#include "verifier/model/reachable_values.h"
#include "verifier/model/value_projection.h"

class System;

struct ValueExploration {
    // Discrete parts explored, transitions taken, words of the parts kept
    // and evaluation steps spent.
    uint64_t states = 0;
    uint64_t transitions = 0;
    uint64_t words = 0;
    uint64_t steps = 0;
    // The exploration reached its end within its limits and without an
    // error that stops it: `values` holds what the network's variables take.
    bool complete = false;
    // Memory ran out inside the exploration: it gave back what it took.
    bool outOfMemory = false;
    ReachableValues values;
};

struct ValueExplorationLimits {
    uint64_t states = 1u << 16;
    uint64_t transitions = 1u << 20;
    uint64_t words = 1u << 21;
    uint64_t steps = 1u << 20;
};

// Explores the compiled, finalised network, keeping what the projection
// follows. Meta variables from `metaCount` on (those the checker adds:
// depth counters, flags) are never followed: each state starts them with
// the initial state's values. Only Bug leaves the call; memory that runs
// out ends it without an answer, and nothing is asked for after that.
ValueExploration exploreValues(System& system, uint32_t metaCount,
                               const ValueProjection& projection,
                               const ValueExplorationLimits& limits = {});

// Follows every variable and runs every guard and update.
ValueExploration exploreValues(System& system, uint32_t metaCount,
                               const ValueExplorationLimits& limits = {});

#endif
