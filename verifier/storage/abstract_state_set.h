#ifndef TESSEL_VERIFIER_STORAGE_ABSTRACT_STATE_SET_H
#define TESSEL_VERIFIER_STORAGE_ABSTRACT_STATE_SET_H

// The table, the keys and the logic of adding, finding, removing and
// releasing that every state set shares. The kinds differ in how an entry
// holds a state (pack, unpack, freeEntry) and how a state compares with an
// entry (compareForAdd, isCovered).
//
// Entries are compared only when the hashes of their discrete parts are
// equal; the zone is never hashed, so all zones of one discrete part share a
// bucket chain and are told apart by their relation. Keys are entry
// addresses.
//
// When a state replaces a stored entry whose key is held and key reuse is on
// ("old-quellant:REUSE_KEYS"), the old entry forwards its key holder to the
// new one, which inherits the lock. Without reuse the old entry waits outside
// the set, still locked, until its key comes back.
//
// An add runs in three steps, each given what the one before decided:
// place decides the state's fate and which entries it replaces, pack makes
// the new entry, linkEntry puts it in. Replaced entries leave the set only
// once the new entry exists and the table has room for it, and nothing
// after that allocates (freeing an entry gives pool memory back, which never
// fails), so an add that runs out of memory anywhere leaves the set as it
// was.

#include <cstdint>
#include <vector>

#include "base/data_allocator.h"
#include "dbm/relation.h"
#include "verifier/model/hash_table.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/storage/state_set.h"
#include "verifier/storage/state_set_entry.h"

class AbstractStateSet : public StateSet<StateKey> {
  public:
    class SetEnumerator;

    AbstractStateSet() = default;
    AbstractStateSet(const AbstractStateSet&) = delete;
    AbstractStateSet& operator=(const AbstractStateSet&) = delete;

    void setProperty(const char* key, const void* value) override;
    uint32_t add(SymbolicState* state, bool lock, StateKey& out, bool mark) override;
    bool contains(SymbolicState* state) override;
    void remove(StateKey key) override;
    void release(StateKey key) override;
    bool isStored(StateKey key) override;
    bool isMarked(StateKey key) override;
    void sweep() override;
    Enumerator<StateKey>* enumerate() override;
    uint32_t size() override { return table.size(); }

    // Entries not yet freed: those in the set and those held outside it.
    uint32_t liveEntries() const { return live; }
    bool reusesKeys() const { return reuseKeys; }

  protected:
    // A new entry for the state, flags 0, not linked; a pack that fails
    // leaves nothing behind.
    virtual StateSetEntry* pack(SymbolicState* state) = 0;
    // Frees an entry and what it holds; never fails.
    virtual void freeEntry(StateSetEntry* entry) = 0;
    // Frees every entry in the set; for the destructors of the kinds.
    virtual void clear();
    // 0 the entry now stands for the state (merged or equal), 1 the entry
    // covers the state, 2 neither. May have the entry replaced
    // (removeCovered).
    virtual uint32_t compareForAdd(StateSetEntry* entry, SymbolicState* state) = 0;
    virtual bool isCovered(StateSetEntry* entry, SymbolicState* state) = 0;

    // Has an entry that the state being added replaces taken out when the
    // add commits: after pack, or at once when no entry is made. Replaced
    // entries are not compared again within the add.
    void removeCovered(StateSetEntry* entry);
    // The same for a passed entry (not locked) that the state outdoes
    // without covering it: it never hands its key on.
    void removeOutdone(StateSetEntry* entry);

    // How the entries in the set are found; a kind that keeps them otherwise
    // than in the chained table overrides all of these together with
    // contains, sweep, clear, enumerate and size, and must decide as the
    // chained walk would.
    //
    // The fate of a state being added, whose discrete part hashes to h:
    // walks the candidates in chain order as compareForAdd decides, and
    // answers the first decisive answer (0 or 1) with its entry, or 2 when
    // the state must be stored.
    virtual uint32_t place(SymbolicState* state, uint32_t h, StateSetEntry*& decisive);
    // Links a new entry (its in-set bit set) for a state whose discrete part
    // hashes to h, once the entries it replaces are out. Allocates nothing:
    // the table has room for one more node, and pack made whatever else it
    // needs.
    virtual void linkEntry(StateSetEntry* entry, uint32_t h);
    // Unlinks an entry in the set (its in-set bit already cleared).
    virtual void unlinkEntry(StateSetEntry* entry);

    // Whether the add in progress marks what it decides on, and whether the
    // entry it makes will be locked (a key held outside the set).
    bool marking() const { return adding.marking; }
    bool addLocksNewEntry() const { return adding.locksNewEntry; }
    bool keyReuse() const { return reuseKeys; }
    // Counts and frees an entry that is out of the set and not locked.
    void dropEntry(StateSetEntry* entry);

    // compareForAdd and isCovered of the kinds whose entries hold one zone
    // and a cost, once the entry's discrete part is found equal to the
    // state's; relation is that of the state's zone to the entry's. The entry
    // covers the state when its zone includes the state's at no higher cost;
    // the state replaces the entry when its zone strictly includes the
    // entry's at no higher cost, or equals it at a lower one.
    uint32_t compareZoneAndCost(StateSetEntry* entry, dbm_relation_t relation, int32_t entryCost,
                                const SymbolicState& state) {
        const int32_t cost = state.getCost();
        switch (relation) {
            case dbm_relation_subset:
                return entryCost <= cost ? 1 : 2;
            case dbm_relation_equal:
                if (entryCost <= cost) return 1;
                removeCovered(entry);
                return 2;
            case dbm_relation_superset:
                if (entryCost < cost) return 2;
                removeCovered(entry);
                return 2;
            default:
                return 2;
        }
    }
    static bool coversZoneAndCost(dbm_relation_t relation, int32_t entryCost,
                                  const SymbolicState& state) {
        return (relation == dbm_relation_subset || relation == dbm_relation_equal) &&
               entryCost <= state.getCost();
    }

    // The live entry a key leads to.
    static StateSetEntry* follow(StateKey key);

    // The global location indices of the state being added, looked up or
    // unpacked, written by hashState.
    uint32_t* locationWords(uint32_t processes) {
        if (locations.size() < processes) locations.resize(processes);
        return locations.data();
    }
    // The hash by which the set finds the state's discrete part, with the
    // location words written; the chained table's is its bucket hash.
    virtual uint32_t hashState(const SymbolicState& state);

    // Pool memory for entries and the stores of the kinds; it lives longer
    // than everything a kind keeps in it.
    DataAllocator memory;
    // Entries in the set, chained by the hash of their discrete part (a kind
    // that keeps them otherwise chains what it likes here).
    HashTable table;

  private:
    // What one add has decided so far; started by add, ended when the add
    // commits or fails.
    struct AddContext {
        bool active = false;
        // Marks what it decides on: asked for, or inherited from a marked
        // entry that the state replaces.
        bool marking = false;
        bool locksNewEntry = false;
        // A replaced entry whose held key the new entry takes over.
        StateSetEntry* inheritedKey = nullptr;
        // Entries the state replaces, in the order they were found.
        std::vector<StateSetEntry*> replaced;
    };

    StateSetEntry* newEntry(SymbolicState* state);
    // Takes the replaced entries out of the set.
    void commitReplaced() {
        if (!adding.replaced.empty()) takeOutReplaced();
    }
    void takeOutReplaced();
    // follow, freeing every forwarding entry on the way.
    StateSetEntry* resolve(StateKey key);

    bool reuseKeys = false;
    AddContext adding;
    uint32_t live = 0;
    std::vector<uint32_t> locations;
};

// Visits the entries of the table bucket by bucket, each chain from its head.
class AbstractStateSet::SetEnumerator : public Enumerator<StateKey> {
  public:
    explicit SetEnumerator(const HashTable& table);
    bool next(StateKey& out) override;

  private:
    void advanceToFilledBucket();

    const HashTable& table;
    uint32_t bucket = 0;
    uint32_t bucketCount;
    const HashTable::Node* current = nullptr;
};

#endif
