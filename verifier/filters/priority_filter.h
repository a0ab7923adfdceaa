#ifndef TESSEL_VERIFIER_FILTERS_PRIORITY_FILTER_H
#define TESSEL_VERIFIER_FILTERS_PRIORITY_FILTER_H

// Enforces channel and process priorities on the transitions of one state.
// It stands where the copy filter would: it collects the transitions of a
// state up to the end marker, orders them so that transitions of higher
// priority come first, and passes each one on only for the part of the zone
// where no transition of higher priority is enabled (without clocks: only
// the transitions that nothing precedes). Every pair passed on owns a state
// of its own; the end marker is absorbed and its state released.
//
// Which transition precedes which is decided pair by pair (see precedes).
// The relation is a strict partial order but not a weak one (incomparability
// is not transitive), so the transitions are ordered by an insertion sort
// (valid for any comparison) and a transition is blocked exactly where a
// transition that precedes it is enabled. When the sort leaves no transition
// after one it precedes (the usual case), the zones passed for higher
// transitions serve as the blocking zones, in the order they were passed,
// which gives the same parts as grouping the sorted transitions.
//
// Ordering a state's T transitions costs O(T^2) comparisons, each as long as
// the shorter transition's edge list: a transition's process levels are
// sorted once per state, not counted per level on every comparison.
//
// A transition's remaining zones are the state's zone minus its blocking
// zones, in order. Two shortcuts give the same federation without the
// subtraction: a blocking zone that is the whole zone (a higher transition
// whose guard the zone already satisfies) leaves nothing, and a transition
// blocked by the same zones as the one before it gets the same zones (the
// usual case for transitions of equal priority below a guarded one). What
// is subtracted then costs a pass over each member's matrix, unless a
// blocking zone really splits a member.
//
// The collected transitions and parts are dropped when an exception passes
// or the filter is initialised again.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/object.h"
#include "dbm/dbm_handle.h"
#include "dbm/federation.h"
#include "pipeline/abstract_filter.h"
#include "verifier/model/const_edge_array.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class PriorityFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    static PriorityFilter* create() { return new PriorityFilter(); }

    void initialise() override { clear(); }
    // "old-quellant:SYSTEM": process count, level counters, default channel
    // priority.
    void setProperty(const char* key, const void* value) override;
    // Always true.
    bool put(SuccessorPair* item) override;

    // Whether transition a precedes (blocks) transition b in the state: the
    // higher channel priority (of the first edge's channel, the default
    // priority without synchronisation) wins; on equal channel priorities
    // the process levels of the edges decide, from the highest level down.
    bool precedes(SymbolicState* state, ConstEdgeArray a, ConstEdgeArray b);

    // Steps spent ordering transitions since the filter was made: one per
    // comparison of two transitions and per process level it looks at, one
    // per pair of transitions the order check looks at. It grows with the
    // square of a state's transitions.
    uint64_t orderingSteps() const { return steps; }
    // Blocking zones subtracted since the filter was made.
    uint64_t subtractedZones() const { return subtracted; }

  private:
    struct Transition {
        // Interned.
        ConstEdgeArray edges;
        int32_t priority;
        // The process levels of the edges, highest first, in `levels`.
        uint32_t firstLevel;
        uint32_t levelCount;
    };

    int32_t priorityOf(SymbolicState* state, ConstEdgeArray edges);
    // The transition with its levels appended to `levels`.
    Transition describe(SymbolicState* state, ConstEdgeArray edges);
    bool precedes(const Transition& a, const Transition& b);
    void order(SymbolicState* state);
    void passDiscrete(SymbolicState* state);
    void passZones(SymbolicState* state);
    // Whether every transition's predecessors come before it.
    bool consistentOrder();
    // The part of the state's zone where the transition's guards hold;
    // zone itself when they hold everywhere in it.
    DBMHandle enabledZone(SymbolicState* state, const DBMHandle& zone, uint32_t transition);
    // zone minus blockers[k] for each k of blocking, in that order.
    Federation remainingZones(const DBMHandle& zone, const std::vector<DBMHandle>& blockers,
                              const std::vector<uint32_t>& blocking);
    void clear();

    std::vector<ConstEdgeArray> buffer;
    std::vector<Transition> transitions;
    // before[u * n + t]: transition u precedes transition t.
    std::vector<uint8_t> before;
    // Zones passed on, with the transition each was passed for.
    std::vector<DBMHandle> parts;
    std::vector<uint32_t> partOwners;
    std::vector<DBMHandle> enabled;
    std::vector<uint8_t> enabledKnown;
    // The blocking zones of the transition at hand (indices into parts, or
    // into enabled when the order is not consistent), and the last
    // subtraction's blocking zones and result, within one state.
    std::vector<uint32_t> blocking;
    // Empty between states, so that no federation outlives the pools.
    std::vector<uint32_t> lastBlocking;
    std::optional<Federation> lastRemaining;

    std::vector<int32_t> levels;
    int32_t defaultPriority = 0;
    uint64_t steps = 0;
    uint64_t subtracted = 0;
};

#endif
