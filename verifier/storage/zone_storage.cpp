/*
 * Turns a numeric storage type into a new zone store or its printable name, sending both through
 * one fallback so that the name matches the store even for unknown types.
 */
#include "verifier/storage/zone_storage.h"

#include "verifier/storage/dbm_storage.h"
#include "verifier/storage/min_dbm_storage.h"
#include "verifier/storage/simple_dbm_storage.h"

namespace storage {

namespace {

constexpr uint32_t kTypeCount = 5;
constexpr uint32_t kDefaults[3] = {0, 1, 4};

// Indexed by type, so the order must follow the cases in create.
const char* const kNames[kTypeCount] = {
    "Simple DBM copy",
    "DBM copy without diagonal",
    "DBM copy on int16 without diagonal",
    "DBM minimal graph reduction",
    "DBM minimal graph reduction on int16",
};

// 4 stays 4, while 5 and above become kDefaults[1], that is 1, which keeps the kNames index in
// range.
uint32_t knownType(uint32_t type) {
    return type < kTypeCount ? type : kDefaults[1];
}

}  // namespace

ZoneStorage* ZoneStorage::create(DataAllocator* allocator, bool halfLoad, uint32_t type) {
    switch (knownType(type)) {
        case 0:
            return new SimpleDBMStorage(allocator, halfLoad);
        case 1:
            return new DBMStorage(allocator, halfLoad, false);
        case 2:
            return new DBMStorage(allocator, halfLoad, true);
        case 3:
            return new MinDBMStorage(allocator, halfLoad, false);
        // Reached only by 4, as knownType has replaced larger values.
        default:
            return new MinDBMStorage(allocator, halfLoad, true);
    }
}

const char* ZoneStorage::typeName(uint32_t type) {
    return kNames[knownType(type)];
}

}  // namespace storage
