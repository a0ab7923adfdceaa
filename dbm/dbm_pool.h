#ifndef TESSEL_DBM_DBM_POOL_H
#define TESSEL_DBM_DBM_POOL_H

// The process-wide home of shared DBM nodes: free lists of nodes by
// dimension, the intern table in which equal zones meet, and the node of the
// one-clock zone. Nodes go back to their free list when their last holder
// lets go and return to the system only when the library is shut down.
//
// Start and end: DBMPool::initialise(true) sets everything up and
// DBMPool::initialise(false) frees every node, table and federation block
// (LeakSanitizer sees nothing left). The tables are also set up on first use,
// so forgetting the start call costs nothing but the order of set-up; no
// holder may outlive the end call.

#include <cstdint>

#include "dbm/dbm_node.h"

class DBMHandle;

namespace dbm_detail {

struct DBMPoolState {
    // Intern table: bucket heads, mask (bucket count - 1), interned nodes.
    DBMNode** buckets = nullptr;
    uint32_t mask = 0;
    uint32_t internedCount = 0;
    uint32_t growthShift = 0;
    bool growing = true;
    // Free lists by dimension.
    DBMNode** freeLists = nullptr;
    uint32_t slotCount = 0;
    DBMNode* zeroNode = nullptr;
};

}  // namespace dbm_detail

class DBMPool {
  public:
    // A node for n * n bounds, from the free list of n when it has one; the
    // caller sets refCount and info.
    static DBMNode* allocateNode(uint32_t n) {
        if (n < state_.slotCount) {
            DBMNode* node = state_.freeLists[n];
            if (node != nullptr) {
                state_.freeLists[n] = node->next;
                return node;
            }
        }
        return allocateFresh(n);
    }

    // allocateNode with refCount 1 and info n (private, not interned).
    static DBMNode* newNode(uint32_t n) {
        DBMNode* node = allocateNode(n);
        node->refCount = 1;
        node->info = n;
        return node;
    }

    // Pushes a node on the free list of its dimension, growing the slot
    // array when the dimension has none yet.
    static void putNode(DBMNode* node) {
        const uint32_t n = node->dimension();
        if (n < state_.slotCount) {
            node->next = state_.freeLists[n];
            state_.freeLists[n] = node;
        } else {
            growSlots(node);
        }
    }

    // For a node whose count reached 0: out of the intern table, then pooled.
    static void releaseNode(DBMNode* node) {
        if (node->isInterned()) unintern(node);
        putNode(node);
    }

    // Takes an interned node out of its chain and clears its interned bit.
    static void unintern(DBMNode* node) {
        DBMNode* following = node->next;
        *node->backLink = following;
        if (following != nullptr) following->backLink = node->backLink;
        --state_.internedCount;
        node->info &= ~DBMNode::internedBit;
    }

    // Hash-conses the handle's node (the handle must hold one): afterwards
    // the handle may point to another node with equal bounds.
    static void intern(DBMHandle& handle);

    // The interned one-clock zone {(<= 0)}; it keeps a reference of its own.
    static DBMNode* zeroNode() {
        if (state_.zeroNode == nullptr) start();
        return state_.zeroNode;
    }

    // Frees every pooled node.
    static void clearFreeLists();

    // true: sets up the intern table, the free lists and the one-clock node
    // (nothing when already set up). false: frees the federation blocks, the
    // one-clock node, every pooled node, the slot array and the table.
    static void initialise(bool start);

    // Observations for tests and benchmarks.
    static uint32_t internedCount() { return state_.internedCount; }
    static uint32_t slotCount() { return state_.slotCount; }
    static uint32_t bucketCount() { return state_.buckets == nullptr ? 0 : state_.mask + 1; }
    static uint32_t pooledCount(uint32_t n);

  private:
    static DBMNode* allocateFresh(uint32_t n);
    static void growSlots(DBMNode* node);
    static void start();
    static void end();

    static constinit inline dbm_detail::DBMPoolState state_{};
};

#endif
