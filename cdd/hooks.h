#ifndef TESSEL_CDD_HOOKS_H
#define TESSEL_CDD_HOOKS_H

// What the package tells its user about garbage collections and unique-table
// growth. cdd_init installs the two printers; a user who wants silence sets
// null hooks. Times are processor-clock ticks at 1000 per second.

#include <cstdint>

struct cdd_gc_stats_t {
    int nodes;       // nodes of the collected table
    int freeNodes;   // its free nodes after the collection
    int time;        // ticks of this collection
    int totalTime;   // ticks of all collections so far
    int collection;  // number of this collection, over all tables
};

struct cdd_rehash_stats_t {
    int level;
    int buckets;  // after doubling
    int keys;
    int capacity;  // after doubling
    int rehash;    // number of this rehash, over all subtables
    int time;
    int totalTime;
};

using cdd_gc_hook_t = void (*)(cdd_gc_stats_t*);
using cdd_rehash_hook_t = void (*)(cdd_rehash_stats_t*);
using cdd_gc_start_hook_t = void (*)();

void cdd_set_gc_hook(cdd_gc_hook_t hook);
void cdd_set_rehash_hook(cdd_rehash_hook_t hook);
// Called at the start of every collection.
void cdd_set_gc_start_hook(cdd_gc_start_hook_t hook);
// Kept for the user; the package never reads it.
void cdd_set_client_pointer(void* pointer);
void* cdd_client_pointer();

// The default hooks: one line on standard error per collection and rehash.
void cdd_print_gc_stats(cdd_gc_stats_t* stats);
void cdd_print_rehash_stats(cdd_rehash_stats_t* stats);

// Processor-clock ticks at 1000 per second.
int64_t cdd_ticks();

#endif
