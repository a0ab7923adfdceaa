#ifndef TESSEL_VERIFIER_STORAGE_STATE_SET_H
#define TESSEL_VERIFIER_STORAGE_STATE_SET_H

// The passed store of a search: one packed entry per kept symbolic state. It
// decides whether a new state is covered by what is stored and hands out keys
// to its entries, so that a waiting order can name a stored state without
// holding a copy of it.
//
// A key is handed out locked by add and given back through release, each
// exactly once; it stays valid, even after its entry left the set, until it
// is released. The lock bit marks a key held outside the set, not a thread
// lock.

#include <cstdint>

#include "pipeline/connectable.h"
#include "verifier/storage/enumerator.h"

class SymbolicState;

using StateKey = const void*;

template <typename Key>
class StateSet : public pipeline::Connectable {
  public:
    // add results: 0 the state is covered by a stored entry; bit 0 the state
    // is stored (new, merged or present); bit 1 a locked key was handed out
    // through out and the caller now holds it.
    static constexpr uint32_t kStored = 1;
    static constexpr uint32_t kKeyHandedOut = 2;

    // Stores the state unless a stored entry covers it; with lock, hands out
    // a locked key. With mark, the entry that stands for the state survives
    // every sweep.
    virtual uint32_t add(SymbolicState* state, bool lock, Key& out, bool mark) = 0;
    // True when a stored entry covers the state.
    virtual bool contains(SymbolicState* state) = 0;
    // Takes the key's entry out of the set; frees it unless its key is held.
    // Nothing for an entry that is no longer in the set.
    virtual void remove(Key key) = 0;
    // Writes the key's entry into the state: locations, variables, meta
    // variables, zone, trace id and store flag.
    virtual void unpack(Key key, SymbolicState* state) = 0;
    // Gives a key back.
    virtual void release(Key key) = 0;
    virtual bool isStored(Key key) = 0;
    // A hint that the entries of keys[0], keys[1], ... are unpacked next,
    // in that order, after the current one: brings some of their memory
    // nearer, the more the sooner, reading only what earlier hints brought
    // near. Nothing observable changes.
    virtual void prefetch(const Key* /*keys*/, uint32_t /*count*/) {}
    virtual bool isMarked(Key key) = 0;
    // Frees every entry that is neither locked nor marked.
    virtual void sweep() = 0;
    // A new enumerator over the entries in the set.
    virtual Enumerator<Key>* enumerate() = 0;
    // A new, empty set of the same kind and configuration, owned by the
    // caller.
    virtual StateSet* clone() = 0;
    // Entries in the set.
    virtual uint32_t size() { return 0; }
    // True when deleting the set frees every entry at once, whether or not
    // its key is held, so an owner that is going away need not give keys
    // back or sweep first.
    virtual bool freedWhole() const { return false; }
};

#endif
