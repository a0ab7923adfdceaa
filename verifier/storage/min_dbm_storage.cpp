#include "verifier/storage/min_dbm_storage.h"

#include "dbm/encoded_equality.h"
#include "dbm/encoded_writer.h"
#include "dbm/minimal_graph.h"

namespace storage {

ZoneHandle MinDBMStorage::store(const dbm_bound_t* bounds, uint32_t n, uint32_t hash) {
    if (n <= 1) return nullptr;
    const uint32_t words = dbm_bit_matrix_words(n);
    if (graph.size() < words) graph.resize(words);
    uint32_t count = dbm_minimal_graph(bounds, n, graph.data());

    const uint32_t key = keyOf(hash);
    for (Item* item = chain(hash); item != nullptr; item = item->next) {
        if (keyOf(item->hash) == key &&
            dbm_equal_encoded_graph(bounds, n, graph.data(), &count, handleOf(item))) {
            return share(item);
        }
    }
    return adopt(dbm_write_encoded_graph(bounds, n, graph.data(), count, int16, allocator,
                                         allocateEvenCallback, deallocateEvenCallback, kItemWords),
                 hash);
}

}  // namespace storage
