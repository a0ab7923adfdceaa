#ifndef TESSEL_VERIFIER_FILTERS_WAITING_STACK_H
#define TESSEL_VERIFIER_FILTERS_WAITING_STACK_H

// The transitions the liveness search has still to take, last in first
// out. An item names a state on the depth-first stack (not owned: the stack
// owns it) and an interned edge array; end markers are ignored. With
// priorities an item also carries the part of the state the transition may
// be taken from, as a state of its own that the item owns until it is taken.

#include <cstdint>
#include <vector>

#include "pipeline/buffer.h"
#include "verifier/model/const_edge_array.h"
#include "verifier/storage/successor_pair.h"

class WaitingStack : public pipeline::Buffer<SuccessorPair, SuccessorPair> {
  public:
    struct Item {
        SymbolicState* state;
        ConstEdgeArray edges;
        // Owned; null without priorities.
        SymbolicState* part;
    };

    ~WaitingStack() override { clear(); }

    // Keeps a transition (not an end marker); true.
    bool put(SuccessorPair* item) override;
    // A transition of `state` that may be taken from `part` only; the part
    // is the stack's from the call on, also when it fails.
    void push(SymbolicState* state, ConstEdgeArray edges, SymbolicState* part);
    // The last item's state and edges (a part is released); false when empty.
    bool get(SuccessorPair* out) override;
    // The last item, part included; false when empty.
    bool take(Item& out);
    uint32_t size() override { return static_cast<uint32_t>(items.size()); }
    // Drops every item, releasing the parts.
    void clear();

  private:
    std::vector<Item> items;
};

#endif
