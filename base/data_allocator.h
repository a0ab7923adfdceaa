#ifndef TESSEL_BASE_DATA_ALLOCATOR_H
#define TESSEL_BASE_DATA_ALLOCATOR_H

// Pool memory for packed states. Blocks of 32-bit words come from pools by
// bumping a pointer; released blocks wait on free lists by their size in
// words and are handed out again for that size. The first pool is small and
// each next one twice as large, up to 1 MiB; pools after those take 16 MiB
// each. Memory goes back only when the allocator is destroyed (or reset),
// and then the last four 16 MiB pools wait for the next allocator instead
// of going back to the system.
//
// Blocks carry no header: a block is given back with the size it was taken
// with. Blocks are 4-byte aligned.
//
// Giving a block back never allocates, so it never fails: whatever its free
// list needs is made when the block is taken (the list head of a new size,
// room among the one-word blocks), where a failure leaves nothing changed.
// An owner can therefore take its memory first and give memory back after
// it has changed its own structures, and never be caught half way.
//
// Large blocks, which would leave much of a pool unused once given back,
// come from the heap instead, but the allocator still owns them: those not
// given back go with it (or with reset), as pool memory does, so an owner
// that frees everything by destroying its allocator frees them too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <vector>

#include "base/allocator.h"

class DataAllocator {
  public:
    // Words in one full pool; larger requests are refused with
    // std::bad_alloc.
    static constexpr uint32_t kPoolWords = 0x1000000 / 4;
    // Words in the first pool.
    static constexpr uint32_t kFirstPoolWords = 0x10000 / 4;
    static constexpr uint32_t kInitialFreeLists = 145;

    DataAllocator();
    DataAllocator(const DataAllocator&) = delete;
    DataAllocator& operator=(const DataAllocator&) = delete;
    ~DataAllocator();

    // n = 0 gives null.
    uint32_t* allocate(uint32_t n);
    // n = 0 does nothing.
    void deallocate(uint32_t* block, uint32_t n) noexcept;

    // A heap block of n words, 16-byte aligned, owned by the allocator.
    uint32_t* allocateLarge(std::size_t n);
    // Gives back a block of allocateLarge; null does nothing.
    void deallocateLarge(uint32_t* block) noexcept;

    // Back to one empty pool with empty free lists.
    void reset();

    // True when block lies in handed-out pool memory and is not waiting on
    // the free list of size n.
    bool isAllocated(const uint32_t* block, uint32_t n) const;

    // Number of free-list heads (only grows).
    uint32_t freeListCount() const { return static_cast<uint32_t>(freeLists.size()); }
    uint32_t poolCount() const;
    // Large blocks handed out and not given back.
    uint32_t largeBlockCount() const;
    // Words in all pools together.
    uint64_t pooledWords() const;

    // An allocator record whose context is this allocator.
    base_allocator_t record() { return {this, allocateCallback, deallocateCallback}; }
    static uint32_t* allocateCallback(uint32_t n, void* allocator);
    static void deallocateCallback(uint32_t* block, uint32_t n, void* allocator);

    std::ostream& printStats(std::ostream& out) const;
    void printStats(FILE* file) const;

    // Pools waiting for the next allocator, and giving them back to the
    // system: after a search ran out of memory, what it leaves must be free
    // for whatever comes next, not only for another search.
    static uint32_t keptPoolCount();
    static void releaseKeptPools() noexcept;

  private:
    struct Pool;
    struct LargeBlock;

    // Pools smaller than a full one come from the heap; full pools are
    // large blocks of their own (base/large_block.h), and the last few given
    // back are kept for the next allocator.
    static Pool* newPool(uint32_t words);
    static void deletePool(Pool* pool);
    // The size of the pool after one of `current` words, for a request of n.
    static uint32_t nextPoolWords(uint32_t current, uint32_t n);

    static std::ostream& printStatsLine(std::ostream& out, const char* label, uint64_t bytes);

    void growFreeLists(uint32_t size);
    // The list of a size not seen before, for a request of n words.
    void addFreeList(uint32_t n);
    // A block of n words from the pools, past the free lists; from a new
    // pool when the newest has no room.
    uint32_t* takeFromPool(uint32_t n);
    uint32_t* takeFromNewPool(uint32_t n);
    // One-word blocks, apart: their free list is not intrusive.
    uint32_t* allocateSingle();
    void deallocateSingle(uint32_t* block) noexcept;
    // Room among the singles for one more one-word block than exist.
    void reserveSingle();
    bool isNewest(const uint32_t* block, uint32_t n) const;
    uint64_t freeWordsOfSize(uint32_t n) const;
    bool isOnFreeList(const uint32_t* block, uint32_t n) const;

    // Heads of the intrusive lists of free blocks of 2 or more words, by
    // size; a free block keeps the next block's address in its first two
    // words. The array covers every size handed out. One-word blocks cannot
    // hold an address and wait in singles, which has room for every
    // one-word block there is.
    std::vector<uint32_t*> freeLists;
    std::vector<uint32_t*> singles;
    // One-word blocks handed out or waiting in singles.
    std::size_t singleBlocks = 0;
    Pool* newest = nullptr;
    uint32_t* bump = nullptr;
    uint32_t* poolEnd = nullptr;
    // The large blocks not given back, doubly linked through their headers.
    LargeBlock* largeBlocks = nullptr;

    void releaseLargeBlocks() noexcept;
};

#endif
