#ifndef TESSEL_VERIFIER_STORAGE_MIN_DBM_STORAGE_H
#define TESSEL_VERIFIER_STORAGE_MIN_DBM_STORAGE_H

// Zones stored as the encoded minimal constraint graph. A zone to store is
// compared with the candidates of its bucket in closed form (most zones
// stored are already there, shared by other states); its graph is computed
// only when it makes a new block.

#include <cstdint>
#include <vector>

#include "verifier/storage/dbm_storage.h"

namespace storage {

class MinDBMStorage : public DBMStorage {
  public:
    MinDBMStorage(DataAllocator* allocator, bool halfLoad, bool int16)
        : DBMStorage(allocator, halfLoad, int16) {}

    ZoneHandle store(const dbm_bound_t* bounds, uint32_t n, uint32_t hash) override;

  private:
    // The bit matrix of the zone being stored; only grows.
    std::vector<uint32_t> graph;
};

}  // namespace storage

#endif
