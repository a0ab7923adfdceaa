/*
 * Keeps zones as encoded blocks in a hash table, where store hands an equal zone the block already
 * there and release lets it go. A handle is the block's address, and null stands for a zone of
 * dimension one. Comparisons work on the encoding where they can; otherwise they use a closed
 * matrix from the decoded cache, which is keyed by handle, as is the cache of row 0. A block's
 * address must therefore leave both caches before its memory is reused.
 */
#include "verifier/storage/dbm_storage.h"

#include <algorithm>
#include <iterator>

#include "dbm/encoded_convex_union.h"
#include "dbm/encoded_equality.h"
#include "dbm/encoded_reader.h"
#include "dbm/encoded_relation.h"
#include "dbm/encoded_writer.h"
#include "dbm/relation.h"
#include "dbm/simulation.h"
#include "pipeline/property_keys.h"
#include "verifier/storage/word_copy.h"

namespace storage {

// The scratch size is read from scratchDim, which is declared before scratch and so already holds
// 13: 169 bounds.
DBMStorage::DBMStorage(DataAllocator* allocator, bool halfLoad, bool int16)
    : AbstractZoneStorage(allocator, halfLoad),
      int16(int16),
      scratch(new dbm_bound_t[scratchDim * scratchDim]) {}

void DBMStorage::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_EXACT_RELATION && value != nullptr) {
        exact = *static_cast<const bool*>(value);
    }
}

dbm_bound_t* DBMStorage::scratchFor(uint32_t n) {
    if (scratchDim < n) {
        // From 13, a request for n = 14 gives 16, so 15 and 16 need no new matrix. Growing
        // discards the old contents and ends pointers from earlier calls.
        scratchDim = n + 2;
        scratch.reset(new dbm_bound_t[scratchDim * scratchDim]);
    }
    return scratch.get();
}

namespace {

bool isMinimalGraph(ZoneHandle handle) {
    return (handle[0] & dbm_encoded_minimal) != 0;
}

}  // namespace

uint32_t DBMStorage::read(dbm_bound_t* out, ZoneHandle handle) {
    if (handle == nullptr) {
        out[0] = dbm_le_zero;
        return 1;
    }
    // The caller's buffer must hold the stored dimension squared, which is the value returned.
    if (const dbm_bound_t* closed = decoded.find(handle)) {
        const uint32_t n = dbm_encoded_dimension(handle);
        copyWords(out, closed, n * n);
        return n;
    }
    const uint32_t n = dbm_read_encoded(out, handle);
    // A full copy costs no closure to read again.
    if (isMinimalGraph(handle)) copyWords(decoded.insert(handle, n), out, n * n);
    return n;
}

const dbm_bound_t* DBMStorage::closed(ZoneHandle handle, uint32_t n, dbm_bound_t* scratch) {
    // Only a minimal graph of dimension n yields a pointer into the cache, valid until the cache
    // changes; otherwise the result is the caller's scratch.
    if (handle != nullptr && isMinimalGraph(handle) && dbm_encoded_dimension(handle) == n) {
        return closedForm(handle, n);
    }
    read(scratch, handle);
    return scratch;
}

// Never decodes: null means that the closed form would first have to be worked out.
const dbm_bound_t* DBMStorage::closedAtHand(ZoneHandle handle, uint32_t n) {
    if (handle == nullptr || dbm_encoded_dimension(handle) != n) return nullptr;
    return decoded.find(handle);
}

const dbm_bound_t* DBMStorage::closedForm(ZoneHandle handle, uint32_t n) {
    if (const dbm_bound_t* closed = decoded.find(handle)) return closed;
    // insert already files the slot under the handle, so the matrix must be written before
    // anything else looks it up.
    dbm_bound_t* slot = decoded.insert(handle, n);
    dbm_read_encoded(slot, handle);
    return slot;
}

void DBMStorage::remember(ZoneHandle handle, const dbm_bound_t* bounds, uint32_t n) {
    copyWords(decoded.insert(handle, n), bounds, n * n);
}

ZoneHandle DBMStorage::store(const dbm_bound_t* bounds, uint32_t n, uint32_t hash) {
    if (n <= 1) return nullptr;
    const uint32_t key = keyOf(hash);
    for (Item* item = chain(hash); item != nullptr; item = item->next) {
        // The key from the hash screens out most items before the costlier comparison of bounds.
        if (keyOf(item->hash) == key && dbm_equal_encoded(bounds, n, handleOf(item))) {
            return shareFound(item);
        }
    }
    makeRoom();
    // The encoding leaves kItemWords in front, which adopt uses as the item's header.
    return adopt(dbm_write_encoded(bounds, n, false, int16, allocator, allocateEvenCallback,
                                   deallocateEvenCallback, kItemWords),
                 hash);
}

void DBMStorage::release(ZoneHandle handle) {
    if (handle == nullptr) return;
    Item* item = itemOf(handle);
    // kShared is set once a store has found the zone already there; others are freed with their
    // last reference.
    if (retiring && (item->lowHash & kShared) != 0) {
        if (retire(item)) retireItem(item);
    } else if (unreference(item)) {
        freeItem(item);
    }
}

void DBMStorage::retireItem(Item* item) {
    ++retirements;
    // Its closed form stays where it is, the first its set gives up.
    decoded.demote(handleOf(item));
    Item*& place = retired[nextRetired];
    if (place != nullptr) {
        // Out of its chain before it is freed, or a later search would walk into released memory.
        unlinkRetired(place);
        freeItem(place);
    }
    place = item;
    // The place is kept plus one, so zero means not in the ring: place 0 is kept as 1, place 1023
    // as 1024.
    item->lowHash =
        (item->lowHash & ~(kPlaceMask << kPlaceShift)) | ((nextRetired + 1) << kPlaceShift);
    nextRetired = (nextRetired + 1) % kRetiredZones;
    // At 4096 retirements, 511 taken back stop it (4088 < 4096) while 512 do not.
    if (retirements >= kJudgedAfter && takenBack * kWorthRetiring < retirements) stopRetiring();
}

void DBMStorage::takeBack(Item* item) {
    // The emptied place keeps retireItem from later freeing a zone in use again.
    retired[((item->lowHash >> kPlaceShift) & kPlaceMask) - 1] = nullptr;
    item->lowHash &= ~(kPlaceMask << kPlaceShift);
    revive();
    ++takenBack;
}

void DBMStorage::stopRetiring() {
    // From here until clear, release frees shared zones at once too.
    retiring = false;
    for (Item*& place : retired) {
        if (place == nullptr) continue;
        unlinkRetired(place);
        freeItem(place);
        place = nullptr;
    }
}

void DBMStorage::freeItem(Item* item) {
    const ZoneHandle handle = handleOf(item);
    // Another zone may get this address next and would be answered with this one's matrix or row.
    decoded.forget(handle);
    rowsZero.forget(handle);
    deallocateEven(*allocator, reinterpret_cast<uint32_t*>(item),
                   dbm_encoded_size(handle) + kItemWords);
}

void DBMStorage::clear() {
    // The retired go with the rest, their memory staying with the
    // allocator; the next search judges retiring anew.
    std::fill(std::begin(retired), std::end(retired), nullptr);
    nextRetired = 0;
    retiring = true;
    retirements = 0;
    takenBack = 0;
    AbstractZoneStorage::clear();
    decoded.clear();
    rowsZero.clear();
}

uint32_t DBMStorage::relation(const dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) {
    if (handle == nullptr) return exact ? dbm_relation_equal : dbm_relation_subset;
    if (!exact || !isMinimalGraph(handle) || dbm_encoded_dimension(handle) != n) {
        return dbm_relation_encoded(bounds, n, handle, exact ? scratchFor(n) : nullptr);
    }
    return dbm_relation(bounds, closedForm(handle, n), n);
}

uint32_t DBMStorage::inclusion(const dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) {
    if (handle == nullptr || !exact || !isMinimalGraph(handle) ||
        dbm_encoded_dimension(handle) != n) {
        return relation(bounds, n, handle);
    }
    // Undecided means the stored constraints did not settle it, and only then is the closed form
    // needed.
    const uint32_t answer = dbm_inclusion_encoded(bounds, n, handle);
    if (answer != dbm_relation_undecided) return answer;
    return dbm_relation(bounds, closedForm(handle, n), n);
}

uint32_t DBMStorage::simulation(const dbm_bound_t* bounds, uint32_t n, dbm_lazy_lu_t* constants,
                                ZoneHandle handle) {
    if (handle == nullptr) return dbm_relation_undecided;
    return dbm_encoded_simulation(bounds, n, constants, handle);
}

uint32_t DBMStorage::simulatedBy(const dbm_bound_t* bounds, uint32_t n, dbm_lazy_lu_t* constants,
                                 ZoneHandle handle, dbm_bound_t* row) {
    if (handle == nullptr) return dbm_relation_undecided;
    if (const dbm_bound_t* known = rowsZero.find(handle)) {
        return dbm_encoded_simulated_by_row(bounds, n, constants, handle, known);
    }
    bool filled = false;
    const uint32_t answer = dbm_encoded_simulated_by(bounds, n, constants, handle, row, &filled);
    // The row is kept only if the call filled it; an answer reached without it leaves nothing to
    // store.
    if (filled) rowsZero.insert(handle, row, n);
    return answer;
}

void DBMStorage::readUnion(dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) {
    if (handle == nullptr) return;
    dbm_convex_union_encoded(bounds, n, handle, scratchFor(n));
}

uint32_t DBMStorage::dimension(ZoneHandle handle) const {
    return handle == nullptr ? 1 : dbm_encoded_dimension(handle);
}

}  // namespace storage
