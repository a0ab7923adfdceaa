/*
 * Moves dead nodes from the hash buckets of a table to its free list, then updates the counts and
 * calls the hooks. cdd_gc flushes the caches once and sweeps only the tables that pass its
 * thresholds.
 */
#include "cdd/garbage_collection.h"

#include "cdd/hooks.h"
#include "cdd/node.h"
#include "cdd/operation_cache.h"
#include "cdd/package_state.h"

void cdd_collect_garbage(cdd_node_table_t* table) {
    cdd_package_t& p = cdd_package;
    const int64_t start = cdd_ticks();
    if (p.gcStartHook != nullptr) p.gcStartHook();
    uint32_t freed = 0;
    for (const std::unique_ptr<cdd_subtable_t>& sub : table->subtables) {
        if (!sub || sub->dead == 0) continue;
        uint32_t swept = 0;
        for (uint32_t b = 0; b < sub->bucketCount; ++b) {
            // link points at the word naming the current node, either the bucket head or word 0 of
            // the node before, so unlinking the first node is no special case.
            uint32_t* link = &sub->buckets[b];
            while (*link != table->sentinel) {
                const uint32_t node = *link;
                uint32_t* words = cdd_arena_words(node);
                if ((words[1] & cdd_dead_bit) != 0) {
                    *link = words[0];
                    // Word 0 serves both the bucket chain and the free list, so the node must be
                    // unlinked before this overwrites it. link stays put, as it already names the
                    // successor.
                    words[0] = table->freeHead;
                    words[1] = 0;
                    table->freeHead = node;
                    ++swept;
                } else {
                    link = &words[0];
                }
            }
        }
        // keys counts dead nodes too until they are swept.
        sub->keys -= swept;
        sub->dead = 0;
        freed += swept;
    }
    ++table->collections;
    ++p.collections;
    table->freeNodes += freed;
    table->deadNodes = 0;
    const int64_t elapsed = cdd_ticks() - start;
    table->collectionTime += elapsed;
    p.collectionTime += elapsed;
    if (p.gcHook != nullptr) {
        cdd_gc_stats_t stats{static_cast<int>(table->totalNodes),
                             static_cast<int>(table->freeNodes), static_cast<int>(elapsed),
                             static_cast<int>(p.collectionTime), static_cast<int>(p.collections)};
        p.gcHook(&stats);
    }
}

void cdd_gc() {
    cdd_package_t& p = cdd_package;
    if (!p.initialised) return;
    const int64_t start = cdd_ticks();
    cdd_cache_flush();
    // The flush is added here because cdd_collect_garbage times only its own sweep.
    p.collectionTime += cdd_ticks() - start;
    auto collect_if_worth = [](cdd_node_table_t* table) {
        if (table == nullptr) return;
        const uint64_t total = table->totalNodes;
        // With 1000 nodes, this takes at most 50 free and at least 201 dead. The products are 64
        // bits wide so that they cannot overflow.
        if (uint64_t{table->freeNodes} * 100 <= total * 5 &&
            uint64_t{table->deadNodes} * 100 > total * 20) {
            cdd_collect_garbage(table);
        }
    };
    collect_if_worth(p.boolTable.get());
    for (uint32_t n = 2; n <= p.largestPairs; ++n) collect_if_worth(cdd_existing_interval_table(n));
}
