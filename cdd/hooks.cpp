/*
 * Keeps the user's hooks and client pointer in cdd_package, and provides the default printers and
 * the clock behind their times. The collector tests its hooks for null before calling them.
 */
#include "cdd/hooks.h"

#include <cstdio>
#include <ctime>

#include "cdd/package_state.h"

void cdd_set_gc_hook(cdd_gc_hook_t hook) {
    cdd_package.gcHook = hook;
}

void cdd_set_rehash_hook(cdd_rehash_hook_t hook) {
    cdd_package.rehashHook = hook;
}

void cdd_set_gc_start_hook(cdd_gc_start_hook_t hook) {
    cdd_package.gcStartHook = hook;
}

void cdd_set_client_pointer(void* pointer) {
    cdd_package.clientPointer = pointer;
}

void* cdd_client_pointer() {
    return cdd_package.clientPointer;
}

// Ticks are thousandths of a second, so 1500 prints as 1.5s.
void cdd_print_gc_stats(cdd_gc_stats_t* s) {
    std::fprintf(stderr, "Garbage collection #%d: %d nodes / %d free", s->collection, s->nodes,
                 s->freeNodes);
    std::fprintf(stderr, " / %.1fs / %.1fs total\n", s->time / 1000.0, s->totalTime / 1000.0);
}

void cdd_print_rehash_stats(cdd_rehash_stats_t* s) {
    std::fprintf(stderr,
                 "Rehash #%d: level %d / %d buckets / %d keys / %d max / %.1fs / %.1fs total\n",
                 s->rehash, s->level, s->buckets, s->keys, s->capacity, s->time / 1000.0,
                 s->totalTime / 1000.0);
}

// Multiplying before dividing keeps fractions of a second: at 1000000 clocks per second, 2500
// clocks give 2 ticks, not 0. The cast comes first so that the product is 64 bits wide.
int64_t cdd_ticks() {
    return static_cast<int64_t>(std::clock()) * 1000 / CLOCKS_PER_SEC;
}
