#ifndef TESSEL_VERIFIER_STORAGE_STORAGE_STATE_SET_H
#define TESSEL_VERIFIER_STORAGE_STORAGE_STATE_SET_H

// States packed through the hash-consing stores: an entry keeps its zone
// (a handle of the zone store), its meta-variable vector, the trace id, the
// cost and the store flag; the location vector (global location indices)
// and the variables belong to the entry's discrete group, which holds every
// entry of that discrete part. With reduce ("old-quellant:REDUCE", the
// default) the vectors are compressed and zones kept as minimal graphs;
// without it both are plain copies (zones without their diagonal), zones in
// 16-bit values where they fit either way.
//
// An entry that waits to be explored keeps its zone as the closed matrix it
// came with, as long as the matrices of waiting entries stay within a
// budget: it is compared without decoding anything, and packed only once its
// key comes back (after it was taken and explored), or never, when a larger
// zone replaces it first.
//
// Entries are found through their groups, not through a chained table, but
// everything that an order decides is decided in the order that table would
// give (see chain_order.h): the enumeration, which entry a mark goes to,
// which replaced entry's key the new one inherits, and the walk that costs
// make order-dependent.
//
// Built after the model's clock and variable tables are filled: the counts
// are taken from them. "old-quellant:SYSTEM" gives the process count and the
// location table through which stored indices become locations again; a new
// reduce setting is taken only while the set holds no entry at all.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/object.h"
#include "dbm/inclusion_keys.h"
#include "verifier/model/system.h"
#include "verifier/storage/abstract_state_set.h"
#include "verifier/storage/chain_order.h"
#include "verifier/storage/discrete_storage.h"
#include "verifier/storage/group_table.h"
#include "verifier/storage/zone_storage.h"

class StorageStateSet : public AbstractStateSet {
  public:
    // The layout of one entry.
    struct Entry;

    // Bytes of closed matrices that waiting entries may hold.
    static constexpr uint64_t kWaitingMatrixBudget = uint64_t{16} << 20;

    StorageStateSet();
    ~StorageStateSet() override;

    static StorageStateSet* create() { return new StorageStateSet; }

    void setProperty(const char* key, const void* value) override;
    // Creates the stores of the selected kinds, unless they exist.
    void initialise() override;
    bool contains(SymbolicState* state) override;
    void unpack(StateKey key, SymbolicState* state) override;
    void sweep() override;
    Enumerator<StateKey>* enumerate() override;
    uint32_t size() override { return order.size(); }
    StateSet* clone() override;

    bool isReduced() const { return reduce; }
    storage::DiscreteStorage* discreteStorage() const { return discrete.get(); }
    storage::ZoneStorage* zoneStorage() const { return zones.get(); }
    // Zones compared so far (those the inclusion keys did not rule out).
    uint64_t zoneComparisons() const { return comparisons; }
    // Discrete groups, and waiting entries that hold their closed matrix.
    uint32_t groupCount() const { return groups.size(); }
    uint32_t waitingMatrices() const { return matrices; }

  protected:
    StateSetEntry* pack(SymbolicState* state) override;
    void freeEntry(StateSetEntry* entry) override;
    void clear() override;
    // Compared only with entries of the state's own discrete group.
    uint32_t compareForAdd(StateSetEntry* entry, SymbolicState* state) override;
    bool isCovered(StateSetEntry* entry, SymbolicState* state) override;

    // A quick hash of the locations and variables: the key of the groups.
    // The hash that orders them is computed once per group.
    uint32_t hashState(const SymbolicState& state) override;
    uint32_t place(SymbolicState* state, uint32_t h, StateSetEntry*& decisive) override;
    void linkEntry(StateSetEntry* entry, uint32_t h) override;
    void unlinkEntry(StateSetEntry* entry) override;
    void unlocked(StateSetEntry* entry) override;

  private:
    void createStores();
    // Words of one entry, and the cost an entry keeps (0 without costs).
    uint32_t entryWords() const;
    int32_t entryCost(StateSetEntry* entry) const;
    storage::DiscreteGroup* findGroup(uint32_t h, const int32_t* variables);
    // The relation of the state's zone (its bounds) to the entry's.
    uint32_t zoneRelation(const Entry& entry, const dbm_bound_t* bounds);
    // place's walk when the order of the walk decides something.
    uint32_t placeInChainOrder(SymbolicState* state, StateSetEntry*& decisive);
    // The members of a group in chain order, into `ordered`.
    void orderMembers(storage::DiscreteGroup& group);
    void sortByChain(std::vector<StateSetEntry*>& entries) const;
    void renumber();
    // Packs a waiting entry's matrix into the zone store.
    void storeMatrix(Entry& entry);

    base::Ref<System> system;
    uint32_t processCount = 0;
    uint32_t variableCount;
    uint32_t metaCount;
    uint32_t clockCount;
    bool reduce = true;
    // Whether entries keep the cost of their state: decided by the cost
    // function in use when the set is empty.
    bool costs = false;
    std::unique_ptr<storage::DiscreteStorage> discrete;
    std::unique_ptr<storage::ZoneStorage> zones;

    storage::GroupTable groups;
    ChainOrder order;
    uint64_t matrixBytes = 0;
    uint32_t matrices = 0;
    uint64_t comparisons = 0;

    // The add in progress: the state's group (held, so that it outlives the
    // entries the state replaces) and the keys of its zone.
    storage::DiscreteGroup* adding = nullptr;
    uint32_t addingHash = 0;
    dbm_inclusion_keys_t addingKeys{};
    std::vector<StateSetEntry*> replaced;
    std::vector<storage::GroupMember> ordered;
};

#endif
