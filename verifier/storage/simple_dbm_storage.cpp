/*
 * Keeps shared copies of zones in hash chains and hands out a pointer to the copy as the handle; a
 * null handle stands for a zone of dimension 1 or less. store either shares a matching copy or
 * links a new one, and release frees the copy once unreference says so. Because word 0 of a copy
 * is the dimension, the operations skip that word, repair it in their output or borrow the copy
 * through AsMatrix.
 */
#include "verifier/storage/simple_dbm_storage.h"

#include "base/word_array.h"
#include "dbm/convex_union.h"
#include "dbm/relation.h"
#include "pipeline/property_keys.h"
#include "verifier/storage/word_copy.h"

namespace storage {

namespace {

// The stored copy seen as a matrix for the length of one zone operation.
class AsMatrix {
  public:
    // While this object lives the copy has no readable dimension, so nothing else may use the
    // handle, not even a second AsMatrix, which would save the bound as n.
    explicit AsMatrix(ZoneHandle handle)
        : copy(reinterpret_cast<dbm_bound_t*>(handle)), n(handle[0]) {
        copy[0] = dbm_le_zero;
    }
    ~AsMatrix() { copy[0] = static_cast<dbm_bound_t>(n); }
    AsMatrix(const AsMatrix&) = delete;
    AsMatrix& operator=(const AsMatrix&) = delete;

    const dbm_bound_t* get() const { return copy; }

  private:
    dbm_bound_t* copy;
    uint32_t n;
};

}  // namespace

void SimpleDBMStorage::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_EXACT_RELATION && value != nullptr) {
        exact = *static_cast<const bool*>(value);
    }
}

uint32_t SimpleDBMStorage::read(dbm_bound_t* out, ZoneHandle handle) {
    if (handle == nullptr) {
        out[0] = dbm_le_zero;
        return 1;
    }
    const uint32_t n = handle[0];
    copyWords(reinterpret_cast<uint32_t*>(out), handle, n * n);
    out[0] = dbm_le_zero;
    return n;
}

ZoneHandle SimpleDBMStorage::store(const dbm_bound_t* bounds, uint32_t n, uint32_t hash) {
    if (n <= 1) return nullptr;
    const uint32_t key = keyOf(hash);
    const auto* words = reinterpret_cast<const uint32_t*>(bounds);
    // The first and the last diagonal entry are (<= 0) in every zone.
    for (Item* item = chain(hash); item != nullptr; item = item->next) {
        const ZoneHandle copy = handleOf(item);
        // The cheap tests go first. For n = 3, words 1 to 7 are compared: word 0 holds the
        // dimension and word 8 is the last diagonal entry.
        if (keyOf(item->hash) == key && copy[0] == n &&
            base_words_equal(words + 1, copy + 1, n * n - 2)) {
            return share(item);
        }
    }
    makeRoom();
    auto* item = reinterpret_cast<Item*>(allocateEven(*allocator, n * n + kItemWords));
    const ZoneHandle copy = handleOf(item);
    copyWords(copy, words, n * n);
    copy[0] = n;
    return link(item, hash);
}

void SimpleDBMStorage::release(ZoneHandle handle) {
    if (handle == nullptr) return;
    const uint32_t n = handle[0];
    Item* item = itemOf(handle);
    if (unreference(item)) {
        // The size must be the one store allocated, worked out again from the dimension.
        deallocateEven(*allocator, reinterpret_cast<uint32_t*>(item), n * n + kItemWords);
    }
}

uint32_t SimpleDBMStorage::relation(const dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) {
    if (handle == nullptr) return exact ? dbm_relation_equal : dbm_relation_subset;
    if (exact) {
        const AsMatrix stored(handle);
        return dbm_relation(bounds, stored.get(), n);
    }
    const auto* stored = reinterpret_cast<const dbm_bound_t*>(handle);
    // One larger bound rules out inclusion, so the loop can stop there; the first and last
    // diagonal entries are skipped as in store.
    for (uint32_t k = 1; k + 1 < n * n; ++k) {
        if (bounds[k] > stored[k]) return dbm_relation_different;
    }
    return dbm_relation_subset;
}

void SimpleDBMStorage::readUnion(dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) {
    if (handle == nullptr) return;
    const AsMatrix stored(handle);
    dbm_convex_union(bounds, stored.get(), n);
}

uint32_t SimpleDBMStorage::dimension(ZoneHandle handle) const {
    return handle == nullptr ? 1 : handle[0];
}

}  // namespace storage
