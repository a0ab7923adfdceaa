/*
 * Manages the storage of the four memo tables and computes the slot of a propagation result.
 * Initialising sets the number of entries, clearing and flushing empty entries but keep that
 * number, and freeing gives the memory back. An entry does not keep the nodes it names alive, so a
 * flush has to come before nodes are freed.
 */
#include "cdd/operation_cache.h"

#include <new>

#include "cdd/error.h"
#include "cdd/node.h"
#include "cdd/package_state.h"

namespace {

// Null names no node, so its info word must not be read.
bool names_dead(cdd_ref_t r) {
    return r != cdd_null && cdd_node_is_dead(r);
}

void flush(std::vector<cdd_cache_entry_t>& cache) {
    for (size_t k = cache.size(); k-- > 0;) {
        cdd_cache_entry_t& e = cache[k];
        if (e.a == cdd_null) continue;
        if (names_dead(e.a) || names_dead(e.result) || names_dead(e.b)) {
            // A null a is what marks the slot empty; result and tag may keep their old values.
            e.a = cdd_null;
            e.b = cdd_null;
        }
    }
}

// Halving of a 32-bit product as the index formula has it, without signed
// overflow.
int32_t signed_half(uint32_t x) {
    return static_cast<int32_t>(x) / 2;
}

// Differs from triangle_unsigned by 2^31 when the wrapped product has its top bit set: x = 50000
// gives 2500050000, whose half is 3397508648 here and 1250025000 there. The product is even, so
// halving drops no remainder.
uint32_t triangle_signed(uint32_t x) {
    return static_cast<uint32_t>(signed_half(x * (x + 1)));
}

uint32_t triangle_unsigned(uint32_t x) {
    return x * (x + 1) / 2;
}

}  // namespace

int cdd_cache_init(uint32_t entries) {
    cdd_package_t& p = cdd_package;
    // The slot indexes are taken modulo the entry count, which therefore must not be 0.
    if (entries == 0) entries = 1;
    try {
        p.applyCache.assign(entries, cdd_cache_entry_t{0, 0, 0, 0});
        p.quantCache.assign(entries, cdd_cache_entry_t{0, 0, 0, 0});
        p.renameCache.assign(entries, cdd_cache_entry_t{0, 0, 0, 0});
        p.propagationCache.assign(entries, cdd_propagation_entry_t{0, 0, 0, 0, 0, 0, 0});
    } catch (const std::bad_alloc&) {
        cdd_cache_free();
        return cdd_report_error(cdd_error_memory);
    }
    return 0;
}

void cdd_cache_free() {
    cdd_package_t& p = cdd_package;
    // Swapping with an empty vector releases the storage; clear() would keep the capacity.
    std::vector<cdd_cache_entry_t>().swap(p.applyCache);
    std::vector<cdd_cache_entry_t>().swap(p.quantCache);
    std::vector<cdd_cache_entry_t>().swap(p.renameCache);
    std::vector<cdd_propagation_entry_t>().swap(p.propagationCache);
}

void cdd_cache_clear() {
    cdd_package_t& p = cdd_package;
    for (auto* cache : {&p.applyCache, &p.quantCache, &p.renameCache}) {
        for (cdd_cache_entry_t& e : *cache) e = cdd_cache_entry_t{0, 0, 0, 0};
    }
    for (cdd_propagation_entry_t& e : p.propagationCache) e = cdd_propagation_entry_t{};
}

void cdd_cache_flush() {
    cdd_package_t& p = cdd_package;
    flush(p.applyCache);
    flush(p.quantCache);
    flush(p.renameCache);
    for (cdd_propagation_entry_t& e : p.propagationCache) e = cdd_propagation_entry_t{};
}

uint32_t cdd_propagation_cache_index(cdd_ref_t node, dbm_bound_t lower, dbm_bound_t upper,
                                     uint32_t i, uint32_t j, uint32_t entries) {
    // Unsigned arithmetic lets negative bounds wrap harmlessly. For node 4, bounds 1 and 3, i = 2,
    // j = 1 and 100 entries: f0 = 1 + 6 + 4 = 11, f = 4 + 66 = 70, g = 70 + 1 + 10 = 81, and (70 +
    // 3321) % 100 = 91.
    const uint32_t lo = static_cast<uint32_t>(lower);
    const uint32_t up = static_cast<uint32_t>(upper);
    const uint32_t f0 = lo + triangle_signed(lo + i) + node;
    const uint32_t f = node + triangle_unsigned(f0);
    const uint32_t g = f + j + triangle_signed(j + up);
    return (f + triangle_unsigned(g)) % entries;
}
