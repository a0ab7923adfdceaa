#ifndef TESSEL_VERIFIER_FILTERS_RESTRICTED_DELAY_FILTER_H
#define TESSEL_VERIFIER_FILTERS_RESTRICTED_DELAY_FILTER_H

// The liveness search's delay for a formula p that is not convex, taken as
// a disjunction of conjunctions: time may pass only inside p. Each
// conjunction whose data part holds gives the successor's part inside it,
// delayed while it stays inside; from there a delay may continue into
// another conjunction that the first one touches (the chaining step), and
// every such continuation is passed on before the part it came from. Every
// state passed on is a copy; the incoming one is released.
//
// A continuation starts where a delay inside the part meets the next
// conjunction: at the part's own valuations that lie in it or on its
// boundary (a part ending at x <= 3 goes on into x > 3), or at the limits a
// delay inside the part approaches (the part's zone with its upper bounds
// non-strict and its lower bounds strict), which matter when the part ends
// at a strict bound (x < 3 goes on into x >= 3). A delay from a valuation on
// the boundary of a conjunction that reaches the conjunction at all is inside
// it at once. Delaying the whole part instead would also reach valuations
// that can get there only by leaving p on the way (with two clocks, a delay
// that leaves one conjunction where the other does not yet hold), and a run
// from those is no run inside p.
//
// Chaining follows every order of the conjunctions, which for many
// overlapping (or equal) conjunctions is a number of orders that grows
// factorially. A continuation into a conjunction whose zone lies inside one
// that an earlier continuation of the same successor reached in the same
// conjunction is dropped with its own continuations: the states it would add
// lie inside states already passed on, and the runs from them are runs from
// those. With two conjunctions nothing is ever dropped.

#include <cstdint>
#include <vector>

#include "base/object.h"
#include "pipeline/abstract_filter.h"
#include "verifier/model/system.h"
#include "verifier/model/tctl_expression.h"
#include "verifier/storage/successor_pair.h"

class RestrictedDelayFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    // "old-quellant:SYSTEM" (counted), "old-quellant:EXPRESSION" (p, split
    // into conjunctions of data atoms and clock atoms).
    void setProperty(const char* key, const void* value) override;
    // True.
    bool put(SuccessorPair* item) override;

  private:
    struct Conjunct {
        Conjunction data;
        Conjunction clocks;
    };

    // A continuation being chained from: its state (passed on once every
    // continuation of it is), its conjunction, the next try (conjunction
    // next / 2, from the limits when next is even), and whether its zone has
    // a strict upper bound (else its limits are its own valuations).
    struct Step {
        SymbolicState* state;
        uint32_t conjunct;
        uint32_t next;
        bool strictUpper;
    };

    static bool restrict(SymbolicState* state, const Conjunct& conjunct);
    // The state's zone becomes `zone` within the closure of the conjunction
    // (its strict bounds made non-strict); false when that is empty.
    static bool restrictToClosure(SymbolicState* state, const Conjunct& conjunct,
                                  const int32_t* zone);
    // Passes on every continuation from `from` (the caller's), depth first.
    void chain(SymbolicState* from, uint32_t conjunct, ConstEdgeArray edges);
    // The continuation from `from` into conjunction i, starting at from's
    // valuations in i's closure or at the limits of a delay inside from; or
    // null.
    SymbolicState* continuation(SymbolicState* from, uint32_t i, bool limits);
    // Whether a continuation into i with this zone is new; records it if so.
    bool isNew(uint32_t i, const int32_t* zone);
    void forgetReached();
    void pass(SymbolicState* state, ConstEdgeArray edges);

    base::Ref<System> system;
    std::vector<Conjunct> disjuncts;
    // Conjunctions ruled out (data part fails) or on the current chain.
    std::vector<uint8_t> excluded;
    std::vector<Step> steps;
    // By conjunction, the zones of the continuations into it for the
    // successor at hand.
    std::vector<std::vector<int32_t*>> reached;
};

#endif
