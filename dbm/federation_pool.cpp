// The pools of federation heads and cells: blocks of 200 heads and 600 cells,
// each block a link to the previous block followed by its records, which are
// threaded into a free list in address order. Records go back to their free
// list and blocks stay until the zone library shuts down.

#include <new>

#include "dbm/federation.h"

namespace {

// Allocation pops a record off a free list and adds a block only when that list is empty; release
// pushes the record back, so the one reused next is the one released last. Between calls, every
// cell on the free list holds an empty zone. Block lists serve counting and shutdown alone.
constexpr uint32_t kHeadsPerBlock = 200;
constexpr uint32_t kCellsPerBlock = 600;

struct HeadBlock {
    HeadBlock* link;
    FederationHead heads[kHeadsPerBlock];
};

struct CellBlock {
    CellBlock* link;
    FederationCell cells[kCellsPerBlock];
};

struct Pools {
    HeadBlock* headBlocks = nullptr;
    CellBlock* cellBlocks = nullptr;
    FederationHead* freeHeads = nullptr;
    FederationCell* freeCells = nullptr;
};

// Constant initialization makes the pools usable by constructors of static objects in other
// translation units.
constinit Pools pools{};

// Call it only with an empty free list, because freeHeads is overwritten and not joined to the new
// chain. If operator new throws, the pools are still unchanged.
void grow_heads() {
    // This is raw memory: only nextFree is set here, and allocateHead fills in the other fields.
    HeadBlock* block = static_cast<HeadBlock*>(::operator new(sizeof(HeadBlock)));
    block->link = pools.headBlocks;
    pools.headBlocks = block;
    for (uint32_t k = 0; k + 1 < kHeadsPerBlock; ++k) {
        block->heads[k].nextFree = &block->heads[k + 1];
    }
    block->heads[kHeadsPerBlock - 1].nextFree = nullptr;
    pools.freeHeads = &block->heads[0];
}

void grow_cells() {
    CellBlock* block = static_cast<CellBlock*>(::operator new(sizeof(CellBlock)));
    block->link = pools.cellBlocks;
    pools.cellBlocks = block;
    for (uint32_t k = 0; k < kCellsPerBlock; ++k) {
        // A fresh cell holds the empty zone, so that whatever code takes it
        // first finds a zone it may overwrite.
        FederationCell* cell = new (&block->cells[k]) FederationCell{nullptr, DBMHandle::empty(1)};
        cell->next = k + 1 < kCellsPerBlock ? &block->cells[k + 1] : nullptr;
    }
    pools.freeCells = &block->cells[0];
}

}  // namespace

// The caller gets the sole reference (refCount 1) and the head takes over the list at first. The
// count is taken on trust and must match that list.
FederationHead* Federation::allocateHead(uint32_t dimension, uint32_t count,
                                         FederationCell* first) {
    if (pools.freeHeads == nullptr) grow_heads();
    FederationHead* head = pools.freeHeads;
    pools.freeHeads = head->nextFree;
    head->count = count;
    head->first = first;
    head->refCount = 1;
    head->dimension = dimension;
    return head;
}

// Puts the new cell in front of next, so lists are built back to front. The cell's zone is empty
// until the caller assigns it.
FederationCell* Federation::allocateCell(FederationCell* next) {
    if (pools.freeCells == nullptr) grow_cells();
    FederationCell* cell = pools.freeCells;
    pools.freeCells = cell->next;
    cell->next = next;
    return cell;
}

void Federation::releaseCell(FederationCell* cell) {
    // Emptying the zone here keeps the rule that shutdownPools relies on, since it frees blocks
    // without running cell destructors.
    cell->zone.setEmpty(1);
    cell->next = pools.freeCells;
    pools.freeCells = cell;
}

void Federation::releaseCells(FederationCell* first) {
    while (first != endCell) {
        // Read the successor first, because releaseCell reuses next for the free list.
        FederationCell* following = first->next;
        releaseCell(first);
        first = following;
    }
}

// The reference count is not looked at, so the caller must hold the last reference.
void Federation::releaseHead(FederationHead* head) {
    releaseCells(head->first);
    head->nextFree = pools.freeHeads;
    pools.freeHeads = head;
}

// Each copy goes in front of the previous one, so the order is reversed: copying A, B, C onto tail
// T gives C, B, A, T.
FederationCell* Federation::copyCells(FederationCell* first, FederationCell* tail) {
    for (FederationCell* source = first; source != endCell; source = source->next) {
        tail = allocateCell(tail);
        tail->zone = source->zone;
    }
    return tail;
}

// Only a is walked, so passing the shorter list first is cheaper. Both lists are relinked, not
// copied.
FederationCell* Federation::appendCells(FederationCell* a, FederationCell* b) {
    if (a == endCell) return b;
    if (b == endCell) return a;
    FederationCell* last = a;
    while (last->next != endCell) last = last->next;
    last->next = b;
    return a;
}

// Frees the blocks whether or not their records are in use, so no federation may be used or
// destroyed afterwards. Clearing the free lists lets a later allocation start with a new block.
void Federation::shutdownPools() {
    while (pools.headBlocks != nullptr) {
        HeadBlock* block = pools.headBlocks;
        pools.headBlocks = block->link;
        ::operator delete(block);
    }
    while (pools.cellBlocks != nullptr) {
        CellBlock* block = pools.cellBlocks;
        pools.cellBlocks = block->link;
        // Pooled cells hold empty zones, which own nothing.
        ::operator delete(block);
    }
    pools.freeHeads = nullptr;
    pools.freeCells = nullptr;
}

namespace {

template <typename Block>
uint32_t count_blocks(const Block* block) {
    uint32_t count = 0;
    for (; block != nullptr; block = block->link) ++count;
    return count;
}

}  // namespace

uint32_t Federation::headBlockCount() {
    return count_blocks(pools.headBlocks);
}

uint32_t Federation::cellBlockCount() {
    return count_blocks(pools.cellBlocks);
}

uint32_t Federation::freeHeadCount() {
    uint32_t count = 0;
    for (FederationHead* head = pools.freeHeads; head != nullptr; head = head->nextFree) ++count;
    return count;
}

uint32_t Federation::freeCellCount() {
    uint32_t count = 0;
    for (FederationCell* cell = pools.freeCells; cell != nullptr; cell = cell->next) ++count;
    return count;
}

// Gives this handle its own copy before a change. It is meant for a shared head: the old one loses
// a reference but is not released, even if its count reaches 0.
void Federation::copyHead() {
    FederationHead* old = head_;
    --old->refCount;
    head_ = allocateHead(old->dimension, old->count, copyCells(old->first, endCell));
}
