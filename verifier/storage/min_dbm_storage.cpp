#include "verifier/storage/min_dbm_storage.h"

#include <cstring>

#include "dbm/encoded_writer.h"
#include "dbm/minimal_graph.h"

namespace storage {

ZoneHandle MinDBMStorage::store(const dbm_bound_t* bounds, uint32_t n, uint32_t hash) {
    if (n <= 1) return nullptr;
    const uint32_t key = keyOf(hash);
    // Closed zones are equal exactly when their matrices are (the first and
    // last entries are on the diagonal, (<= 0) in both).
    for (Item* item = chain(hash); item != nullptr; item = item->next) {
        const ZoneHandle candidate = handleOf(item);
        if (keyOf(item->hash) == key && dbm_encoded_dimension(candidate) == n &&
            std::memcmp(bounds + 1, closedForm(candidate, n) + 1,
                        (n * n - 2) * sizeof(dbm_bound_t)) == 0) {
            return shareFound(item);
        }
    }
    const uint32_t words = dbm_bit_matrix_words(n);
    if (graph.size() < words) graph.resize(words);
    const uint32_t count = dbm_minimal_graph(bounds, n, graph.data());
    makeRoom();
    const ZoneHandle handle =
        adopt(dbm_write_encoded_graph(bounds, n, graph.data(), count, int16, allocator,
                                      allocateEvenCallback, deallocateEvenCallback, kItemWords),
              hash);
    try {
        remember(handle, bounds, n);
    } catch (...) {
        // The first zone remembered makes the cache; without it the zone is
        // not stored either.
        release(handle);
        throw;
    }
    return handle;
}

}  // namespace storage
