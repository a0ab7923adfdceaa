#ifndef TESSEL_VERIFIER_STORAGE_DBM_STATE_SET_H
#define TESSEL_VERIFIER_STORAGE_DBM_STATE_SET_H

// One block per entry: the header, the trace id, cost and store flag, the
// 16-bit global location index of every process (two to a word), the
// variable and meta-variable values, and the zone as an encoded block
// (minimal graph with reduce, 16-bit values where they fit).

#include <cstdint>
#include <memory>

#include "base/object.h"
#include "dbm/bound.h"
#include "verifier/model/system.h"
#include "verifier/storage/abstract_state_set.h"

class DBMStateSet : public AbstractStateSet {
  public:
    // The layout of one entry.
    struct Entry;

    DBMStateSet();
    ~DBMStateSet() override;

    static DBMStateSet* create() { return new DBMStateSet; }

    void setProperty(const char* key, const void* value) override;
    void unpack(StateKey key, SymbolicState* state) override;
    StateSet* clone() override;

  protected:
    StateSetEntry* pack(SymbolicState* state) override;
    void freeEntry(StateSetEntry* entry) override;
    uint32_t compareForAdd(StateSetEntry* entry, SymbolicState* state) override;
    bool isCovered(StateSetEntry* entry, SymbolicState* state) override;

  private:
    void setSystem(System* newSystem);
    bool equalDiscrete(const Entry& entry, SymbolicState& state);
    uint32_t zoneRelation(const Entry& entry, SymbolicState& state);

    uint32_t variablesOffset = 0;
    uint32_t metaOffset = 0;
    uint32_t zoneOffset = 0;
    uint32_t processCount = 0;
    uint32_t variableCount;
    uint32_t metaCount;
    uint32_t clockCount;
    std::unique_ptr<dbm_bound_t[]> scratch;
    bool reduce = true;
    // The owner of the location table that stored indices refer to.
    base::Ref<System> system;
};

#endif
