#ifndef TESSEL_CDD_PACKAGE_STATE_H
#define TESSEL_CDD_PACKAGE_STATE_H

// The package's global state. The package is a process-wide singleton used
// from one thread; nothing here is locked. Every member has a constant
// initialiser, so the state exists before any code runs and cdd_init only
// fills it in.

#include <cstdint>
#include <memory>
#include <vector>

#include "cdd/hooks.h"
#include "cdd/level.h"
#include "cdd/node.h"
#include "cdd/node_table.h"
#include "cdd/operation_cache.h"
#include "cdd/path_graph.h"

// A node of the chain the release and revival walks are in: its children
// not yet visited, `stride` words apart.
struct cdd_walk_frame_t {
    const uint32_t* child;
    uint32_t left;
    uint32_t stride;
};

struct cdd_package_t {
    bool initialised = false;
    uint32_t maxPairs = 0;      // the pair count the tables are sized for
    uint32_t largestPairs = 0;  // largest pair count of any interval table made

    uint32_t clockCount = 0;
    std::vector<cdd_level_t> levels;
    std::vector<uint32_t> pairLevel;  // by pair index j + i(i - 1)/2

    std::unique_ptr<cdd_node_table_t> boolTable;
    std::vector<std::unique_ptr<cdd_node_table_t>> intervalTables;  // by pair count

    // Temporary pair lists of the operations, nested like their recursion:
    // the lowest pairTop entries are in use, the rest is room.
    std::vector<cdd_pair_t> pairStack;
    size_t pairTop = 0;
    // Nodes waiting in the marking walks.
    std::vector<cdd_ref_t> traversal;
    // The release and revival walks' chain, with room for one frame per
    // level: releases run while exceptions unwind and must not allocate.
    std::unique_ptr<cdd_walk_frame_t[]> walk;
    size_t walkRoom = 0;

    std::vector<cdd_cache_entry_t> applyCache;
    std::vector<cdd_cache_entry_t> quantCache;
    std::vector<cdd_cache_entry_t> renameCache;
    std::vector<cdd_propagation_entry_t> propagationCache;
    uint32_t op = 0;     // operator of the apply in progress
    uint32_t stamp = 0;  // generation of the quantification and renaming caches

    cdd_gc_hook_t gcHook = nullptr;
    cdd_rehash_hook_t rehashHook = nullptr;
    cdd_gc_start_hook_t gcStartHook = nullptr;
    void* clientPointer = nullptr;

    uint32_t collections = 0;
    int64_t collectionTime = 0;
    uint32_t rehashes = 0;
    int64_t rehashTime = 0;

    cdd_path_graph_t path;
    // Scratch words of the zone conversions.
    std::vector<uint32_t> bits;
};

extern cdd_package_t cdd_package;

// Doubles the pair stack's room (std::bad_alloc, the stack unchanged, when
// there is no memory for it).
void cdd_grow_pair_stack();

// Restores the pair stack to its height at construction, also when an
// exception leaves the operation. A push is a store into the room: the
// vector's own push, left a call in the server optimised at link time, cost
// a share of every diagram operation.
class cdd_pair_frame {
  public:
    cdd_pair_frame() : base_(cdd_package.pairTop) {}
    ~cdd_pair_frame() { cdd_package.pairTop = base_; }
    cdd_pair_frame(const cdd_pair_frame&) = delete;
    cdd_pair_frame& operator=(const cdd_pair_frame&) = delete;

    size_t base() const { return base_; }
    uint32_t count() const { return static_cast<uint32_t>(cdd_package.pairTop - base_); }
    cdd_pair_t* pairs() const { return cdd_package.pairStack.data() + base_; }
    void push(cdd_ref_t child, dbm_bound_t bound) {
        cdd_package_t& p = cdd_package;
        if (p.pairTop == p.pairStack.size()) cdd_grow_pair_stack();
        p.pairStack.data()[p.pairTop++] = {child, bound};
    }

  private:
    size_t base_;
};

#endif
