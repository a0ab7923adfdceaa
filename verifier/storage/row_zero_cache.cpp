/*
 * Puts rows into a direct-mapped table sized by the dimension of the latest insert: a row
 * overwrites whatever its block's slot held, and a lookup hits only when the slot's key is that
 * block.
 */
#include "verifier/storage/row_zero_cache.h"

#include <algorithm>

namespace storage {

void RowZeroCache::insert(const uint32_t* block, const dbm_bound_t* row, uint32_t n) {
    if (n != dimension) {
        const uint64_t rowBytes = uint64_t{n} * sizeof(dbm_bound_t);
        const auto slots = static_cast<uint32_t>(std::max<uint64_t>(1, kBytes / rowBytes));
        // Everything is allocated before anything changes.
        std::unique_ptr<const uint32_t*[]> newKeys(new const uint32_t*[slots]);
        std::unique_ptr<dbm_bound_t[]> newRows(new dbm_bound_t[static_cast<size_t>(slots) * n]);
        slotCount = slots;
        dimension = n;
        keys = std::move(newKeys);
        rows = std::move(newRows);
        // The new key array is uninitialised, so it must be emptied before find compares against
        // it.
        clear();
    }
    const uint32_t slot = slotOf(block);
    keys[slot] = block;
    std::copy(row, row + n, &rows[static_cast<size_t>(slot) * n]);
}

void RowZeroCache::clear() {
    if (slotCount != 0) std::fill(keys.get(), keys.get() + slotCount, nullptr);
}

}  // namespace storage
