#ifndef TESSEL_VERIFIER_FILTERS_DFS_STACK_H
#define TESSEL_VERIFIER_FILTERS_DFS_STACK_H

// The depth-first stack of the liveness search. It owns the states pushed
// on it, indexed by the hash of their discrete part so that a successor
// meeting a stack state with equal locations and variables and an
// intersecting zone is found without a scan. Such a successor closes a loop
// when some valuations can run around the cycle for ever (closesLoop); then
// the witness pair (stack state, successor) goes to the sink and the
// successor is not pushed (it is kept aside and released with the stack).
// Popped states are recorded in the passed list and released.
//
// Not every entry lies on the path of the search. A formula that is not
// convex splits a successor into several parts, all pushed in a row; the
// later ones are siblings of the earlier ones, not their successors, and a
// sibling only joins the path once the search takes a transition of it
// (expand). Only entries on the path can close a loop, and the cycle of a
// loop runs along the path: a successor meeting a waiting sibling has found
// another way into the same place, not a way back.

#include <cstdint>
#include <vector>

#include "pipeline/abstract_filter.h"
#include "verifier/filters/witness_pair.h"
#include "verifier/model/hash_table.h"
#include "verifier/model/system.h"
#include "verifier/storage/passed_list.h"
#include "verifier/storage/successor_pair.h"

class DFSStack : public pipeline::AbstractFilter<SuccessorPair, WitnessPair> {
  public:
    DFSStack() = default;
    ~DFSStack() override;

    // "old-quellant:SYSTEM" (counted), "old-quellant:PASSEDLIST" (not owned).
    void setProperty(const char* key, const void* value) override;
    // Reports a loop or pushes the successor; true.
    bool put(SuccessorPair* item) override;

    bool empty() const { return top == nullptr; }
    SymbolicState* topState() const { return top != nullptr ? top->state : nullptr; }
    uint32_t size() const { return count; }
    // Removes the top entry, recording its state as passed; nothing when
    // empty.
    void pop();
    // Pops every entry.
    void popAll();
    // Puts the top entry on the path: the search takes its transitions.
    void expandTop();
    // Releases every state, recording none as passed.
    void clear();
    // Releases the successors that closed loops (kept aside until no
    // waiting transition can name them).
    void releaseClosers();
    // Drops the entry of a state that something else already released.
    void forget(SymbolicState* state);

  private:
    struct Entry : HashTable::Node {
        SymbolicState* state;
        ConstEdgeArray edges;
        Entry* below;
        // On the path: the search has taken a transition of it.
        bool expanded;
    };
    // A record of the cycle: the transition into a state, the state, and the
    // zone of it that can still run around the cycle.
    struct Record {
        ConstEdgeArray edges;
        SymbolicState* state;
        int32_t* zone;
    };

    uint32_t hashOf(const SymbolicState& state);
    bool closesLoop(const Entry& entry, SymbolicState* successor, ConstEdgeArray edges);
    // A new region: the valuations of `owner` from which the transition leads
    // into past(zone) (past only where time may pass in the zone's state).
    int32_t* predecessors(const int32_t* zone, SymbolicState* zoneOwner, ConstEdgeArray edges,
                          SymbolicState* owner);
    void unlink(Entry* entry);

    base::Ref<System> system;
    PassedList* passedList = nullptr;
    Entry* top = nullptr;
    uint32_t count = 0;
    HashTable index;
    // Room for every entry made, so that giving one back never allocates.
    std::vector<Entry*> freeEntries;
    std::size_t entriesMade = 0;
    // Successors that closed a loop: not pushed, released with the stack.
    std::vector<SymbolicState*> closers;
    std::vector<uint32_t> locationWords;
    std::vector<Record> cycle;
};

#endif
