#ifndef TESSEL_PIPELINE_PROPERTY_KEYS_H
#define TESSEL_PIPELINE_PROPERTY_KEYS_H

// The keys of setProperty. A key is the address of one of these arrays: an
// element compares the key it is given with the keys it knows by pointer
// only, so a string with the same text stored anywhere else is a different
// key and is ignored. The comment of each key says what its value points to.

namespace pipeline {

// Pointer to a 32-bit integer: the state-space reduction option.
extern const char KEY_SPACEOPT[];
// Pointer to the compiled scalarset information (symmetry data).
extern const char KEY_SCALARSET_INFO[];
// Pointer to a bool: state sets may reuse keys.
extern const char KEY_REUSE_KEYS[];
// Pointer to a bool: lower/upper extrapolation on or off.
extern const char KEY_EXTRAPOLATE_LU[];
// No element reacts to it.
extern const char KEY_EDGESELECTOR[];
// Pointer to a statistics collector the lists register with.
extern const char KEY_STATISTICS[];
// Function pointer int32_t(const SymbolicState*): priority of the priority waiting order.
extern const char KEY_PRIORITYFUNCTION[];
// Any pointer, non-null means on: the priority order inserts at a random end.
extern const char KEY_RANDOMISE[];
// Pointer to a 32-bit integer: size in bits of the bit-state table.
extern const char KEY_PASSEDSIZE[];
// Pointer to a bool: reduced zone storage in the state sets.
extern const char KEY_REDUCE[];
// No element reacts to it.
extern const char KEY_PRUNE_SATISFYING_STATES[];
// No element reacts to it.
extern const char KEY_REMAINING[];
// Object pointer: the cost function of the pruning bound.
extern const char KEY_PRUNING[];
// Object pointer.
extern const char KEY_SUPCOST[];
// Object pointer.
extern const char KEY_INFCOST[];
// Pointer to the running job.
extern const char KEY_JOB[];
// Pointer to a 32-bit integer: the current cost bound, published upwards.
extern const char KEY_MINCOST[];
// Pointer to the property's state formula.
extern const char KEY_EXPRESSION[];
// Pointer to a bool; no element reacts to it.
extern const char KEY_REUSE[];
// Pointer to a bool: no progress output.
extern const char KEY_SILENT[];
// Pointer to a bool holding true, sent upwards by a sink to end the search.
extern const char KEY_STOP[];
// Pointer to the trace store.
extern const char KEY_TRACESTORE[];
// Pointer to an EvaluationErrorPolicy (or null): asked by every successor
// stage before it raises an assignment out of range.
extern const char KEY_ERROR_POLICY[];
// Pointer to the normalisation information.
extern const char KEY_EXPRESSION_INFO[];
// Pointer to the passed/waiting list; no element reacts to it.
extern const char KEY_PWLIST[];
// Function pointer taking nothing and returning a new passed/waiting list.
extern const char KEY_PWLISTFACTORY[];
// Pointer to the passed list of the liveness search.
extern const char KEY_PASSEDLIST[];
// Function pointer taking nothing and returning a new passed list.
extern const char KEY_PASSEDLISTFACTORY[];
// Pointer to the compiled system (a base::Object; readers acquire it).
extern const char KEY_SYSTEM[];

// Keys of the base library's stores.
// No element reacts to it.
extern const char KEY_SIZE[];
// No element reacts to it.
extern const char KEY_FLAG[];
// Pointer to LocationLUBounds, or null: the state sets of a reachability
// search cover by simulation under those bounds instead of by inclusion,
// following each state they compare with them (the bounds outlive the
// sets' use of them).
extern const char KEY_LU_SIMULATION[];
// Pointer to a bool, null ignored: exact zone relation in the zone stores (on by default).
extern const char KEY_EXACT_RELATION[];
// Pointer to a bool, null ignored: the cost of each state a set is offered
// is its depth (the edges taken to reach it), and the states come first in,
// first out, so that their costs never fall. A set that keeps costs may
// then cover by simulation as a set without costs does (a state that
// simulates another takes the same edges, as many of them, to a state that
// simulates each the other reaches), and drop a passed entry that a newer,
// costlier state simulates: every state still to come costs at least the
// newer one, which covers whatever the older would.
extern const char KEY_DEPTH_COSTS[];

}  // namespace pipeline

#endif
