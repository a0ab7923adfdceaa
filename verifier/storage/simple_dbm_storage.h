#ifndef TESSEL_VERIFIER_STORAGE_SIMPLE_DBM_STORAGE_H
#define TESSEL_VERIFIER_STORAGE_SIMPLE_DBM_STORAGE_H

// Zones stored as full matrix copies; word 0 of a copy (the bound (0, 0),
// always (<= 0)) holds the dimension instead.

#include <cstdint>

#include "verifier/storage/abstract_zone_storage.h"

namespace storage {

class SimpleDBMStorage : public AbstractZoneStorage {
  public:
    SimpleDBMStorage(DataAllocator* allocator, bool halfLoad)
        : AbstractZoneStorage(allocator, halfLoad) {}

    void setProperty(const char* key, const void* value) override;
    uint32_t read(dbm_bound_t* out, ZoneHandle handle) override;
    ZoneHandle store(const dbm_bound_t* bounds, uint32_t n, uint32_t hash) override;
    void release(ZoneHandle handle) override;
    // Without the exact flag only inclusion is reported (2, or else 0).
    uint32_t relation(const dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) override;
    bool isExactRelation() const override { return exact; }
    void readUnion(dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) override;
    uint32_t dimension(ZoneHandle handle) const override;

  private:
    bool exact = true;
};

}  // namespace storage

#endif
