/*
 * Lets equal zones share one node and keeps released nodes for reuse. Interning hashes a node's
 * bounds, searches one bucket chain, and either moves the handle to the equal node found there or
 * links its own node in, doubling the table as it fills. The tables, free lists and counters sit
 * in one static state that the first interning sets up if nothing has done so before. Shutting
 * down must let go of the holders before the lists and the table they return to.
 */
#include "dbm/dbm_pool.h"

#include <new>

#include "base/hash.h"
#include "base/word_array.h"
#include "dbm/dbm_handle.h"
#include "dbm/federation.h"

namespace {

// The table starts small; from 2^15 buckets on, the hash bits the nodes
// keep split buckets as it grows.
constexpr uint32_t kInitialMask = 0xff;
constexpr uint32_t kInfoMask = 0x7fff;
// The table stops doubling at 2^26 buckets.
constexpr uint32_t kLargestMask = 0x3ffffff;
constexpr uint32_t kInitialSlots = 16;
constexpr uint32_t kExtraSlots = 8;

}  // namespace

DBMNode* DBMPool::allocateFresh(uint32_t n) {
    return static_cast<DBMNode*>(::operator new(DBMNode::bytesFor(n)));
}

void DBMPool::growSlots(DBMNode* node) {
    const uint32_t n = node->dimension();
    // The slot for n itself has to exist: with 16 slots and n = 20 the array grows to 28, and
    // slots 16 to 27 start empty.
    const uint32_t grown = n + kExtraSlots;
    DBMNode** slots = new DBMNode*[grown];
    for (uint32_t k = 0; k < state_.slotCount; ++k) slots[k] = state_.freeLists[k];
    for (uint32_t k = state_.slotCount; k < grown; ++k) slots[k] = nullptr;
    delete[] state_.freeLists;
    state_.freeLists = slots;
    state_.slotCount = grown;
    node->next = nullptr;
    slots[n] = node;
}

void DBMPool::intern(DBMHandle& handle) {
    if (state_.buckets == nullptr) start();
    DBMNode* node = handle.node();
    if (node->isInterned()) return;
    const uint32_t n = node->dimension();
    const uint32_t h = base_hash_words(node->bounds(), n * n, n);
    node->info = (h & DBMNode::hashMask) | (node->info & ~DBMNode::hashMask) | DBMNode::internedBit;

    DBMNode** slot = &state_.buckets[h & state_.mask];
    for (DBMNode* other = *slot; other != nullptr; other = other->next) {
        // Equal info means equal dimension and equal kept hash bits, so n * n words exist in both
        // nodes before any are compared. The interned bit must already be set on node, or nothing
        // would match.
        if (other->info == node->info && base_words_equal(other->bounds(), node->bounds(), n * n)) {
            ++other->refCount;
            // The node never entered a chain. With the bit left on, releasing it would try to
            // unlink it through a backLink that was not set here.
            node->info &= ~DBMNode::internedBit;
            handle = DBMHandle::adopt(other);  // drops the handle's old node
            return;
        }
    }
    node->next = *slot;
    node->backLink = slot;
    if (*slot != nullptr) (*slot)->backLink = &node->next;
    *slot = node;
    ++state_.internedCount;
    // With shift 0 and mask 255, the 256th interned node triggers the first growth.
    if (state_.internedCount > (state_.mask >> state_.growthShift) && state_.growing) {
        if (state_.mask >= kInfoMask) {
            base_rehash_dlist(state_.buckets, state_.mask);
        } else {
            // The few nodes of a small table are hashed again.
            base_rehash_dlist(state_.buckets, state_.mask, [](const DBMNode* other) {
                const uint32_t d = other->dimension();
                return base_hash_words(other->bounds(), d * d, d);
            });
        }
        state_.growing = state_.mask < kLargestMask;
    }
}

void DBMPool::clearFreeLists() {
    for (uint32_t k = 0; k < state_.slotCount; ++k) {
        for (DBMNode* node = state_.freeLists[k]; node != nullptr;) {
            // Read before the delete, since the link is stored in the node being freed.
            DBMNode* following = node->next;
            ::operator delete(node);
            node = following;
        }
        state_.freeLists[k] = nullptr;
    }
}

uint32_t DBMPool::pooledCount(uint32_t n) {
    if (n >= state_.slotCount) return 0;
    uint32_t count = 0;
    for (DBMNode* node = state_.freeLists[n]; node != nullptr; node = node->next) ++count;
    return count;
}

void DBMPool::start() {
    if (state_.buckets != nullptr) return;
    state_.growing = true;
    state_.internedCount = 0;
    state_.mask = kInitialMask;
    state_.growthShift = 0;
    state_.buckets = new DBMNode*[kInitialMask + 1]();
    if (state_.freeLists == nullptr) {
        state_.freeLists = new DBMNode*[kInitialSlots]();
        state_.slotCount = kInitialSlots;
    }
    DBMNode* zero = newNode(1);
    zero->bounds()[0] = dbm_le_zero;
    DBMHandle holder = DBMHandle::adopt(zero);
    // The buckets must be set by now, or intern would call start again.
    intern(holder);
    // The table was empty, so the node is its own entry; its reference moves
    // to the pool.
    state_.zeroNode = holder.detach();
}

void DBMPool::end() {
    Federation::shutdownPools();
    if (state_.zeroNode != nullptr) {
        DBMNode* zero = state_.zeroNode;
        state_.zeroNode = nullptr;
        // Releasing the node unlinks it from the intern table and puts it on a free list, so the
        // lists are cleared after this and the table is deleted last.
        if (--zero->refCount == 0) releaseNode(zero);
    }
    clearFreeLists();
    delete[] state_.freeLists;
    state_.freeLists = nullptr;
    state_.slotCount = 0;
    delete[] state_.buckets;
    state_.buckets = nullptr;
    state_.mask = 0;
    state_.internedCount = 0;
    state_.growing = true;
}

void DBMPool::initialise(bool start) {
    if (start) {
        // Qualified because the parameter start hides the method.
        DBMPool::start();
    } else {
        end();
    }
}
