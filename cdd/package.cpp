/*
 * Brings the package's global state up and tears it down. Initialisation resets the state,
 * reserves the arena, writes the terminal, then makes the caches, the pair stack and the boolean
 * table. When memory for these last three runs out, cdd_done undoes the steps already taken, so a
 * later cdd_init can start again.
 */
#include "cdd/package.h"

#include <cstdio>

#include "cdd/error.h"
#include "cdd/hooks.h"
#include "cdd/node.h"
#include "cdd/operation_cache.h"
#include "cdd/package_state.h"
#include "cdd/page_arena.h"

cdd_package_t cdd_package;

namespace {

// The terminal's place in the first page, after the page header; the header
// names no table.
void write_terminal() {
    uint32_t* header = cdd_arena_words(0);
    header[0] = 0;
    header[1] = 0xffffffffu;
    uint32_t* terminal = cdd_arena_words(cdd_false);
    terminal[0] = 0;
    // The count starts at its sticking maximum, and the visited and dead bits are clear.
    terminal[1] = cdd_terminal_level | (cdd_count_max << cdd_count_shift);
    terminal[2] = 0;
    terminal[3] = 0;
}

}  // namespace

int cdd_init(int maxPairs, int cacheSize, int stackSize) {
    cdd_package_t& p = cdd_package;
    if (p.initialised) return cdd_report_error(cdd_error_initialised);
    p = cdd_package_t{};
    p.maxPairs = maxPairs > 0 ? static_cast<uint32_t>(maxPairs) : 0;
    cdd_arena_reserve();
    write_terminal();
    p.gcHook = cdd_print_gc_stats;
    p.rehashHook = cdd_print_rehash_stats;
    const int cacheResult = cdd_cache_init(cacheSize > 0 ? static_cast<uint32_t>(cacheSize) : 1);
    if (cacheResult != 0) {
        // Without the flag cdd_done would return at once and leave the arena reserved. The cache
        // code has already reported this error, so it is just passed on.
        p.initialised = true;
        cdd_done();
        return cacheResult;
    }
    try {
        p.pairStack.resize(stackSize > 0 ? static_cast<size_t>(stackSize) : 0);
        p.intervalTables.resize(p.maxPairs + 1);
        // Made now because cdd_owning_table reads boolTable without creating it.
        cdd_bool_table();
    } catch (const std::bad_alloc&) {
        p.initialised = true;
        cdd_done();
        return cdd_report_error(cdd_error_memory);
    }
    p.initialised = true;
    return 0;
}

// Sizes 0 to 8 become 16, and 16 becomes 32. Growth may move the pairs, so pointers into the stack
// must be fetched again.
void cdd_grow_pair_stack() {
    std::vector<cdd_pair_t>& stack = cdd_package.pairStack;
    stack.resize(stack.size() < 8 ? 16 : 2 * stack.size());
}

int cdd_done() {
    cdd_package_t& p = cdd_package;
    if (!p.initialised) return 0;
    // Dropping the state frees the caches, tables, levels and stacks; the
    // pages go back with the arena.
    p = cdd_package_t{};
    cdd_arena_release();
    return 0;
}

bool cdd_is_initialised() {
    return cdd_package.initialised;
}

char* cdd_version_string() {
    static char text[64];
    std::snprintf(text, sizeof text, "KQ CDD package release %d.%d", 0, 2);
    return text;
}

int cdd_version() {
    return 2;
}
