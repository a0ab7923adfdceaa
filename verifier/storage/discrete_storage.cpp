/*
 * Turns a type number into a storage object or its display name, both through knownType, so the
 * two agree for any number.
 */
#include "verifier/storage/discrete_storage.h"

#include "verifier/storage/compress_int_storage.h"
#include "verifier/storage/copy_int_storage.h"

namespace storage {

namespace {

constexpr uint32_t kTypeCount = 2;
constexpr uint32_t kDefaults[3] = {0, 0, 1};
const char* const kNames[kTypeCount] = {"Copy integers", "Compress integers"};

// Types from 2 up become kDefaults[1], which is 0: 7 gives plain copies, and kNames is never read
// past its end.
uint32_t knownType(uint32_t type) {
    return type < kTypeCount ? type : kDefaults[1];
}

}  // namespace

DiscreteStorage* DiscreteStorage::create(DataAllocator* allocator, bool halfLoad, uint32_t type) {
    if (knownType(type) == 1) return new CompressIntStorage(allocator, halfLoad);
    return new CopyIntStorage(allocator, halfLoad);
}

const char* DiscreteStorage::typeName(uint32_t type) {
    return kNames[knownType(type)];
}

}  // namespace storage
