/*
 * Keeps nodes in tables by kind and pair count, hands out their memory and maintains the hash
 * chains that make them unique. Tables and subtables are made on first use and held by unique_ptr,
 * so pointers to them survive growth of the vectors. A node passes from a new page to the free
 * list, then through cdd_alloc_node to a constructor, which links it into a subtable. A pointer to
 * a chain link must be found again after a collection or a rehash.
 */
#include "cdd/node_table.h"

#include <cstring>

#include "base/hash.h"
#include "cdd/garbage_collection.h"
#include "cdd/node.h"
#include "cdd/operation_cache.h"
#include "cdd/package_state.h"

namespace {

uint32_t hash_bool_payload(const uint32_t* payload, uint32_t) {
    return cdd_hash_bool_node(payload[0], payload[1]);
}

uint32_t hash_interval_payload(const uint32_t* payload, uint32_t pairs) {
    return cdd_hash_interval_node(payload, pairs);
}

// A block of pages for the table: one 64 KiB page, or for nodes too large for
// it as many pages as one node needs (its start stays in the first page, whose
// header names the table).
void take_page(cdd_node_table_t* table) {
    const uint64_t need = uint64_t{cdd_page_header_bytes} + table->nodeSize;
    // A node of 8190 pairs has 65528 bytes and with the page header exactly fills one page. With
    // 8191 pairs the need is 65544 bytes, so the block is two pages and holds a single node.
    const uint64_t block = need <= cdd_page_size
                               ? cdd_page_size
                               : (need + cdd_page_size - 1) & ~uint64_t{cdd_page_size - 1};
    const uint32_t page = cdd_arena_take(static_cast<uint32_t>(block));
    uint32_t* header = cdd_arena_words(page);
    header[0] = table->lastPage;
    header[1] = table->number;
    table->lastPage = page;
    // The boolean table's 16-byte nodes come to (65536 - 8) / 16 = 4095 a page; the remainder
    // stays unused.
    const uint32_t count = static_cast<uint32_t>((block - cdd_page_header_bytes) / table->nodeSize);
    const uint32_t first = page + cdd_page_header_bytes;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t node = first + k * table->nodeSize;
        // The last new node leads on to the old free list. Its head is 0 when the list is empty,
        // which cannot be mistaken for a node because offset 0 holds a page header.
        cdd_arena_words(node)[0] = k + 1 < count ? node + table->nodeSize : table->freeHead;
    }
    table->freeHead = first;
    table->freeNodes += count;
    table->totalNodes += count;
    ++table->pages;
}

// The free list must not be empty; callers refill it first.
cdd_ref_t take_free(cdd_node_table_t* table) {
    const cdd_ref_t node = table->freeHead;
    table->freeHead = cdd_arena_words(node)[0];
    --table->freeNodes;
    ++table->usedNodes;
    return node;
}

std::unique_ptr<cdd_node_table_t> make_table(uint32_t number, uint32_t nodeSize,
                                             cdd_node_hash_t hash) {
    auto table = std::make_unique<cdd_node_table_t>();
    table->number = number;
    table->nodeSize = nodeSize;
    table->hash = hash;
    table->subtables.resize(cdd_package.levels.size());
    take_page(table.get());
    table->sentinel = take_free(table.get());
    // With all words 0 the sentinel compares below every real key, which is what stops the chain
    // searches. It comes off the free list like any node, so usedNodes starts at 1.
    std::memset(cdd_arena_words(table->sentinel), 0, nodeSize);
    return table;
}

}  // namespace

uint32_t cdd_hash_bool_node(cdd_ref_t low, cdd_ref_t high) {
    return (low * 0xc00005u + high) * 0x40f1f9u;
}

uint32_t cdd_hash_interval_node(const uint32_t* pairs, uint32_t n) {
    return base_hash_words(pairs, 2 * n, n);
}

cdd_node_table_t* cdd_bool_table() {
    cdd_package_t& p = cdd_package;
    if (!p.boolTable) p.boolTable = make_table(0, 16, hash_bool_payload);
    return p.boolTable.get();
}

cdd_node_table_t* cdd_existing_interval_table(uint32_t n) {
    cdd_package_t& p = cdd_package;
    return n < p.intervalTables.size() ? p.intervalTables[n].get() : nullptr;
}

cdd_node_table_t* cdd_interval_table(uint32_t n) {
    cdd_package_t& p = cdd_package;
    if (n >= p.intervalTables.size()) p.intervalTables.resize(n + 1);
    std::unique_ptr<cdd_node_table_t>& slot = p.intervalTables[n];
    if (!slot) {
        // The link and info words take 8 bytes and each pair 8 more, so 3 pairs make a 32-byte
        // node.
        slot = make_table(n, 8 + 8 * n, hash_interval_payload);
        if (n > p.largestPairs) p.largestPairs = n;
    }
    return slot.get();
}

// Must not be given a terminal: the header of its page holds 0xffffffff, which is no index into
// intervalTables.
cdd_node_table_t* cdd_owning_table(cdd_ref_t node) {
    const uint32_t number = cdd_node_table_number(node);
    return number == 0 ? cdd_package.boolTable.get() : cdd_package.intervalTables[number].get();
}

cdd_subtable_t* cdd_subtable(cdd_node_table_t* table, uint32_t level) {
    // Levels may have been added since the table was made. The level must already be in the
    // package, or the resize would not reach it.
    if (level >= table->subtables.size()) table->subtables.resize(cdd_package.levels.size());
    std::unique_ptr<cdd_subtable_t>& slot = table->subtables[level];
    if (!slot) {
        auto sub = std::make_unique<cdd_subtable_t>();
        sub->level = level;
        sub->buckets = std::make_unique<uint32_t[]>(sub->bucketCount);
        for (uint32_t b = 0; b < sub->bucketCount; ++b) sub->buckets[b] = table->sentinel;
        slot = std::move(sub);
    }
    return slot.get();
}

cdd_ref_t cdd_alloc_node(cdd_node_table_t* table) {
    if (table->freeHead == 0) {
        // With 4095 nodes, 819 dead ones still bring a new page (81900 <= 81900), while 820 start
        // a collection. The products are 64-bit so that they cannot overflow.
        if (uint64_t{table->deadNodes} * 100 <= uint64_t{table->totalNodes} * 20) {
            take_page(table);
        } else {
            cdd_cache_flush();
            cdd_collect_garbage(table);
            // A collection that leaves the list empty is followed by a new page, so take_free has
            // a node to take.
            if (table->freeHead == 0) take_page(table);
        }
    }
    return take_free(table);
}

void cdd_rehash_level(cdd_node_table_t* table, cdd_subtable_t* sub) {
    if (sub->shift == 0) return;
    cdd_package_t& p = cdd_package;
    const int64_t start = cdd_ticks();
    const uint32_t oldCount = sub->bucketCount;
    sub->capacity *= 2;
    sub->bucketCount *= 2;
    // Keeps bucketCount equal to 2^(32 - shift), so that hash >> shift stays within the array.
    sub->shift -= 1;
    auto grown = std::make_unique<uint32_t[]>(sub->bucketCount);
    for (uint32_t b = 0; b < oldCount; ++b) {
        // Both halves keep the chain's order, so both stay sorted.
        uint32_t* tail[2] = {&grown[2 * b], &grown[2 * b + 1]};
        for (uint32_t node = sub->buckets[b]; node != table->sentinel;) {
            uint32_t* words = cdd_arena_words(node);
            const uint32_t next = words[0];
            // The hash bit that the smaller shift brings in picks the half: hash 0x05800000 was in
            // bucket 5 at shift 24 and moves to bucket 11 at shift 23.
            const uint32_t half = (cdd_node_hash(table, words) >> sub->shift) & 1;
            *tail[half] = node;
            tail[half] = &words[0];
            node = next;
        }
        *tail[0] = table->sentinel;
        *tail[1] = table->sentinel;
    }
    sub->buckets = std::move(grown);
    ++p.rehashes;
    const int64_t elapsed = cdd_ticks() - start;
    p.rehashTime += elapsed;
    // Called last, when the new buckets are in place and the totals include this rehash.
    if (p.rehashHook != nullptr) {
        cdd_rehash_stats_t stats{static_cast<int>(sub->level),  static_cast<int>(sub->bucketCount),
                                 static_cast<int>(sub->keys),   static_cast<int>(sub->capacity),
                                 static_cast<int>(p.rehashes),  static_cast<int>(elapsed),
                                 static_cast<int>(p.rehashTime)};
        p.rehashHook(&stats);
    }
}
