#ifndef TESSEL_VERIFIER_STORAGE_SHARED_STATE_SET_H
#define TESSEL_VERIFIER_STORAGE_SHARED_STATE_SET_H

// Entries share identical parts through intern tables: location words
// (global location indices), encoded zones (minimal graphs with reduce, else
// copies without the diagonal, 16-bit values where they fit), meta-variable
// and variable values. A part goes when the last entry that holds it does.
// The store of the waiting states of the bit-state hashing list.
//
// The zone of a waiting entry (added locked) stays the closed matrix it came
// with, within a budget of bytes: it is compared and unpacked as it is, and
// never encoded when it leaves the set before the budget runs out, as the
// bit-state list's entries leave once explored. A stored zone is compared on
// its stored constraints first; only when they do not decide is it decoded,
// into a cache of the closed forms of interned zones.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/allocator.h"
#include "base/object.h"
#include "dbm/bound.h"
#include "verifier/model/system.h"
#include "verifier/storage/abstract_state_set.h"
#include "verifier/storage/decoded_zone_cache.h"
#include "verifier/storage/intern_table.h"
#include "verifier/storage/matrix_queue.h"

class SharedStateSet : public AbstractStateSet {
  public:
    // The layout of one entry.
    struct Entry;

    // Bytes of closed matrices that waiting entries may hold.
    static constexpr uint64_t kHeldMatrixBudget = uint64_t{3} << 20;

    SharedStateSet();
    ~SharedStateSet() override;

    static SharedStateSet* create() { return new SharedStateSet; }

    void setProperty(const char* key, const void* value) override;
    void unpack(StateKey key, SymbolicState* state) override;
    StateSet* clone() override;

    bool isReduced() const { return reduce; }
    // Interned parts: locations, zones, meta variables, variables.
    uint32_t internedCount() const;

  protected:
    StateSetEntry* pack(SymbolicState* state) override;
    void freeEntry(StateSetEntry* entry) override;
    uint32_t compareForAdd(StateSetEntry* entry, SymbolicState* state) override;
    bool isCovered(StateSetEntry* entry, SymbolicState* state) override;

  private:
    bool equalDiscrete(const Entry& entry, SymbolicState& state);
    uint32_t zoneRelation(const Entry& entry, SymbolicState& state);
    // The allocation callback through which zones are encoded into the
    // scratch block before they are interned.
    static uint32_t* encodingBlock(uint32_t n, void* set);

    base::Ref<System> system;
    uint32_t processCount = 0;
    uint32_t variableCount;
    uint32_t metaCount;
    uint32_t clockCount;
    std::unique_ptr<dbm_bound_t[]> scratch;
    bool reduce = true;
    InternTable locationTable;
    InternTable zoneTable;
    InternTable metaTable;
    InternTable variableTable;
    std::vector<uint32_t> encoding;
    storage::DecodedZoneCache decoded;
    storage::MatrixQueue held;
};

#endif
