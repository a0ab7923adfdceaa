#ifndef TESSEL_VERIFIER_STORAGE_STORAGE_STATE_SET_H
#define TESSEL_VERIFIER_STORAGE_STORAGE_STATE_SET_H

// States packed through the hash-consing stores: an entry keeps handles of
// its location vector (global location indices), its variable and
// meta-variable vectors and its zone, with the trace id, the cost and the
// store flag. With reduce ("old-quellant:REDUCE", the default) the vectors
// are compressed and zones kept as minimal graphs; without it both are plain
// copies (zones without their diagonal), zones in 16-bit values where they
// fit either way.
//
// Built after the model's clock and variable tables are filled: the counts
// are taken from them. "old-quellant:SYSTEM" gives the process count and the
// location table through which stored indices become locations again; a new
// reduce setting is taken only while the set holds no entry at all.

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "verifier/model/system.h"
#include "verifier/storage/abstract_state_set.h"
#include "verifier/storage/discrete_storage.h"
#include "verifier/storage/zone_storage.h"

class StorageStateSet : public AbstractStateSet {
  public:
    // The layout of one entry.
    struct Entry;

    StorageStateSet();
    ~StorageStateSet() override;

    static StorageStateSet* create() { return new StorageStateSet; }

    void setProperty(const char* key, const void* value) override;
    // Creates the stores of the selected kinds, unless they exist.
    void initialise() override;
    void unpack(StateKey key, SymbolicState* state) override;
    StateSet* clone() override;

    bool isReduced() const { return reduce; }
    storage::DiscreteStorage* discreteStorage() const { return discrete.get(); }
    storage::ZoneStorage* zoneStorage() const { return zones.get(); }

  protected:
    StateSetEntry* pack(SymbolicState* state) override;
    void freeEntry(StateSetEntry* entry) override;
    uint32_t compareForAdd(StateSetEntry* entry, SymbolicState* state) override;
    bool isCovered(StateSetEntry* entry, SymbolicState* state) override;

  private:
    void createStores();
    // Words of one entry, and the cost an entry keeps (0 without costs).
    uint32_t entryWords() const;
    int32_t entryCost(StateSetEntry* entry) const;
    bool equalDiscrete(const Entry& entry, SymbolicState& state);
    // The relation of the state's zone to the entry's.
    uint32_t zoneRelation(const Entry& entry, SymbolicState& state);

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
};

#endif
