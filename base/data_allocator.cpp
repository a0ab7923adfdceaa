/*
 * Hands out word blocks by moving bump through the newest of a chain of pools, reusing released
 * blocks of the same size first. allocate looks at the free list of the size, then at the newest
 * pool, and takeFromNewPool opens another when that is too short. deallocate moves bump back for
 * the block handed out last and otherwise puts the block on the list for its size. Full pools pass
 * through a process-wide list guarded by a mutex; an allocator's own state has no lock, so threads
 * sharing one must take turns.
 */
#include "base/data_allocator.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <ostream>
#include <type_traits>
#include <utility>

#include "base/file_stream_buffer.h"
#include "base/large_block.h"
#include "base/print_size.h"

struct DataAllocator::Pool {
    Pool* older;
    uint32_t size;
    // The pool's `size` words follow the header.
    uint32_t* words() { return reinterpret_cast<uint32_t*>(this + 1); }
    const uint32_t* words() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    uint32_t* end() { return words() + size; }

    // The size leaves out the header, so a full pool takes sizeof(Pool) bytes more than 16 MiB.
    // Release must pass the same figure as allocation.
    static std::size_t bytesFor(uint32_t words) {
        return sizeof(Pool) + std::size_t{words} * sizeof(uint32_t);
    }
};

// Precedes the words of a large block; its size keeps them as aligned as
// the heap's own blocks.
struct alignas(16) DataAllocator::LargeBlock {
    // Null in the head of the list, which is how deallocateLarge knows to move largeBlocks itself.
    LargeBlock* previous;
    LargeBlock* next;
};

namespace {

uint32_t* nextFree(const uint32_t* block) {
    // Blocks are 4-byte aligned, which may be too little for a pointer, so the link is copied as
    // bytes rather than read through a cast.
    uint32_t* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void setNextFree(uint32_t* block, uint32_t* next) {
    std::memcpy(block, &next, sizeof next);
}

// Address comparisons across separate allocations go through std::less,
// which gives a total order.
bool within(const uint32_t* p, const uint32_t* begin, const uint32_t* end) {
    return !std::less<const uint32_t*>()(p, begin) && std::less<const uint32_t*>()(p, end);
}

}  // namespace

namespace {

// Pools that allocators gave back as they went, kept for the next ones: a
// search after another finds its pools' pages already backed instead of
// taking and clearing them anew, which costs a short search more than its
// work.
constexpr std::size_t kKeptPools = 4;
// The largest pool that grows from the first one; the next is a full pool.
constexpr uint32_t kLargestGrowingPoolWords = 0x100000 / 4;

// Made before any code runs, with nothing to allocate: releaseKeptPools
// runs where an allocation has just failed, and may be the first to ask
// for the list. Nothing is undone at exit either, so allocators of static
// lifetime may give pools back at the very end.
struct KeptPools {
    std::mutex lock;
    void* pools[kKeptPools] = {};
    std::size_t count = 0;

    bool empty() const { return count == 0; }
    bool full() const { return count == kKeptPools; }
    // Neither pop nor push checks its bounds: the caller tests empty() or full() first and holds
    // the lock across both steps.
    void* pop() { return pools[--count]; }
    void push(void* pool) { pools[count++] = pool; }
};

constinit KeptPools keptList;
static_assert(std::is_trivially_destructible_v<KeptPools>);

KeptPools& keptPools() {
    return keptList;
}

}  // namespace

DataAllocator::Pool* DataAllocator::newPool(uint32_t words) {
    // deletePool makes the same size test, so a pool goes back the way it came.
    if (words < kPoolWords) return new (::operator new(Pool::bytesFor(words))) Pool{nullptr, words};
    KeptPools& kept = keptPools();
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        // A kept pool gets a fresh header, but its words are not cleared, so callers must not
        // expect zeroed blocks.
        if (!kept.empty()) return new (kept.pop()) Pool{nullptr, kPoolWords};
    }
    return new (base_large_block_allocate(Pool::bytesFor(kPoolWords))) Pool{nullptr, kPoolWords};
}

uint32_t DataAllocator::nextPoolWords(uint32_t current, uint32_t n) {
    // Doubles at least once, even for a small request. After the first pool of 16384 words, a
    // request of 10 gives 32768 and one of 100000 gives 131072. Past 262144 words the result jumps
    // to kPoolWords, so a full pool is followed by another full one.
    uint32_t words = current;
    do {
        words *= 2;
    } while (words < n && words <= kLargestGrowingPoolWords);
    return words > kLargestGrowingPoolWords ? kPoolWords : words;
}

uint32_t DataAllocator::keptPoolCount() {
    KeptPools& kept = keptPools();
    std::lock_guard<std::mutex> hold(kept.lock);
    return static_cast<uint32_t>(kept.count);
}

void DataAllocator::releaseKeptPools() noexcept {
    KeptPools& kept = keptPools();
    // Held until the list is empty, so an allocator that wants a full pool meanwhile waits.
    std::lock_guard<std::mutex> hold(kept.lock);
    while (!kept.empty()) base_large_block_release(kept.pop(), Pool::bytesFor(kPoolWords));
}

void DataAllocator::deletePool(Pool* pool) {
    if (pool->size < kPoolWords) {
        ::operator delete(pool);
        return;
    }
    KeptPools& kept = keptPools();
    {
        std::lock_guard<std::mutex> hold(kept.lock);
        if (!kept.full()) {
            kept.push(pool);
            return;
        }
    }
    base_large_block_release(pool, Pool::bytesFor(kPoolWords));
}

static_assert(sizeof(uint32_t*) <= 2 * sizeof(uint32_t), "a free block of two words holds a link");

DataAllocator::DataAllocator() : freeLists(kInitialFreeLists, nullptr) {
    newest = newPool(kFirstPoolWords);
    bump = newest->words();
    poolEnd = newest->end();
}

DataAllocator::~DataAllocator() {
    releaseLargeBlocks();
    while (newest != nullptr) deletePool(std::exchange(newest, newest->older));
}

uint32_t* DataAllocator::allocateLarge(std::size_t n) {
    // Refuses a count whose size in bytes, header included, would wrap around and yield a block
    // that is too small.
    if (n > (SIZE_MAX - sizeof(LargeBlock)) / sizeof(uint32_t)) throw std::bad_alloc();
    auto* block = new (::operator new(sizeof(LargeBlock) + n * sizeof(uint32_t)))
        LargeBlock{nullptr, largeBlocks};
    if (largeBlocks != nullptr) largeBlocks->previous = block;
    largeBlocks = block;
    return reinterpret_cast<uint32_t*>(block + 1);
}

void DataAllocator::deallocateLarge(uint32_t* words) noexcept {
    if (words == nullptr) return;
    // The header lies directly before the words, so the pointer must be exactly the one
    // allocateLarge returned.
    LargeBlock* block = reinterpret_cast<LargeBlock*>(words) - 1;
    if (block->previous != nullptr) {
        block->previous->next = block->next;
    } else {
        largeBlocks = block->next;
    }
    if (block->next != nullptr) block->next->previous = block->previous;
    ::operator delete(block);
}

void DataAllocator::releaseLargeBlocks() noexcept {
    while (largeBlocks != nullptr) ::operator delete(std::exchange(largeBlocks, largeBlocks->next));
}

uint32_t DataAllocator::poolCount() const {
    uint32_t count = 0;
    for (const Pool* pool = newest; pool != nullptr; pool = pool->older) ++count;
    return count;
}

uint32_t DataAllocator::largeBlockCount() const {
    uint32_t count = 0;
    for (const LargeBlock* block = largeBlocks; block != nullptr; block = block->next) ++count;
    return count;
}

uint64_t DataAllocator::pooledWords() const {
    uint64_t words = 0;
    for (const Pool* pool = newest; pool != nullptr; pool = pool->older) words += pool->size;
    return words;
}

void DataAllocator::growFreeLists(uint32_t size) {
    // The block size is the index, so size n needs n + 1 entries; the spare ones save a resize for
    // slightly larger sizes. A first request of 200 words makes 208 lists.
    if (size >= freeLists.size()) freeLists.resize(static_cast<size_t>(size) + 8, nullptr);
}

void DataAllocator::addFreeList(uint32_t n) {
    if (n > kPoolWords) throw std::bad_alloc();
    growFreeLists(n);
}

void DataAllocator::reserveSingle() {
    // Words in use count too, since they may all come back to singles. With 64 in existence and a
    // capacity of 64, the next one raises the room to 128.
    if (singles.capacity() > singleBlocks) return;
    singles.reserve(std::max<std::size_t>(2 * singles.capacity(), 64));
}

bool DataAllocator::isNewest(const uint32_t* block, uint32_t n) const {
    return block + n == bump && within(block, newest->words(), poolEnd);
}

inline uint32_t* DataAllocator::takeFromPool(uint32_t n) {
    if (n <= static_cast<size_t>(poolEnd - bump)) {
        uint32_t* block = bump;
        bump += n;
        return block;
    }
    return takeFromNewPool(n);
}

uint32_t* DataAllocator::allocate(uint32_t n) {
    if (n <= 1) return n == 0 ? nullptr : allocateSingle();
    if (n < freeLists.size()) {
        if (uint32_t* block = freeLists[n]) {
            // The block released last is reused first. Larger free blocks are not searched or
            // split.
            freeLists[n] = nextFree(block);
            return block;
        }
    } else {
        addFreeList(n);
    }
    return takeFromPool(n);
}

uint32_t* DataAllocator::takeFromNewPool(uint32_t n) {
    // The rest of the full pool goes to the free list of its size, which
    // exists: the rest is shorter than the request. Everything that can fail
    // happens before the allocator changes.
    const auto rest = static_cast<uint32_t>(poolEnd - bump);
    if (rest == 1) reserveSingle();
    Pool* fresh = newPool(nextPoolWords(newest->size, n));
    if (rest == 1) {
        singles.push_back(bump);
        // The leftover word now exists as a one-word block, so it must count towards the room that
        // reserveSingle keeps.
        ++singleBlocks;
    } else if (rest != 0) {
        setNextFree(bump, freeLists[rest]);
        freeLists[rest] = bump;
    }
    fresh->older = newest;
    newest = fresh;
    bump = fresh->words() + n;
    poolEnd = fresh->end();
    return fresh->words();
}

uint32_t* DataAllocator::allocateSingle() {
    if (!singles.empty()) {
        // singleBlocks stays as it is, because it already includes the waiting blocks.
        uint32_t* block = singles.back();
        singles.pop_back();
        return block;
    }
    // Room comes first and the count last: if either this or the pool throws, singleBlocks still
    // matches the blocks that exist.
    reserveSingle();
    uint32_t* block = takeFromPool(1);
    ++singleBlocks;
    return block;
}

void DataAllocator::deallocate(uint32_t* block, uint32_t n) noexcept {
    if (n <= 1) {
        if (n == 1) deallocateSingle(block);
        return;
    }
    if (isNewest(block, n)) {
        // Releasing in reverse order returns space to the pool. If A is taken before B, releasing
        // B and then A moves bump back twice; releasing A first puts it on its list, and releasing
        // B then moves bump to B's start, no further.
        bump = block;
        return;
    }
    // The block was taken with this size, which made its list.
    assert(n < freeLists.size());
    setNextFree(block, freeLists[n]);
    freeLists[n] = block;
}

void DataAllocator::deallocateSingle(uint32_t* block) noexcept {
    if (isNewest(block, 1)) {
        bump = block;
        // The word is plain pool space again, no longer a one-word block that needs room in
        // singles.
        --singleBlocks;
        return;
    }
    // Within the capacity reserved when the block was made.
    singles.push_back(block);
}

void DataAllocator::reset() {
    releaseLargeBlocks();
    // The newest pool stays because no older one is larger. Its link is cut before the others are
    // deleted, so it does not point at released memory.
    Pool* older = std::exchange(newest->older, nullptr);
    while (older != nullptr) deletePool(std::exchange(older, older->older));
    bump = newest->words();
    // The heads may point into the pools just deleted. The array keeps its length, so sizes seen
    // before need no new list.
    std::fill(freeLists.begin(), freeLists.end(), nullptr);
    singles.clear();
    singleBlocks = 0;
}

bool DataAllocator::isOnFreeList(const uint32_t* block, uint32_t n) const {
    if (n >= freeLists.size()) return false;
    if (n == 1) {
        for (const uint32_t* free : singles) {
            if (free == block) return true;
        }
        return false;
    }
    for (const uint32_t* free = freeLists[n]; free != nullptr; free = nextFree(free)) {
        if (free == block) return true;
    }
    return false;
}

bool DataAllocator::isAllocated(const uint32_t* block, uint32_t n) const {
    // The newest pool counts up to bump, but older pools count whole: their unused rest went to a
    // free list when they were replaced.
    bool inPool = within(block, newest->words(), bump);
    for (const Pool* pool = newest->older; pool != nullptr && !inPool; pool = pool->older) {
        inPool = within(block, pool->words(), pool->words() + pool->size);
    }
    return inPool && !isOnFreeList(block, n);
}

uint64_t DataAllocator::freeWordsOfSize(uint32_t n) const {
    if (n == 1) return singles.size();
    uint64_t words = 0;
    for (const uint32_t* free = freeLists[n]; free != nullptr; free = nextFree(free)) words += n;
    return words;
}

uint32_t* DataAllocator::allocateCallback(uint32_t n, void* allocator) {
    return static_cast<DataAllocator*>(allocator)->allocate(n);
}

void DataAllocator::deallocateCallback(uint32_t* block, uint32_t n, void* allocator) {
    static_cast<DataAllocator*>(allocator)->deallocate(block, n);
}

std::ostream& DataAllocator::printStatsLine(std::ostream& out, const char* label, uint64_t bytes) {
    out << label << ": " << bytes << "B";
    if (bytes > 1024) {
        out << "\t= ";
        base_print_size(out, bytes);
    }
    return out << "\n";
}

std::ostream& DataAllocator::printStats(std::ostream& out) const {
    const uint64_t pools = poolCount();
    std::vector<uint64_t> freeBytes;
    uint64_t freeTotal = 0;
    for (uint32_t size = 1; size < freeLists.size(); ++size) {
        const uint64_t bytes = 4 * freeWordsOfSize(size);
        if (bytes == 0) continue;
        // Grows just far enough for the largest size with free blocks, which keeps the second loop
        // short when many lists are empty.
        if (size >= freeBytes.size()) freeBytes.resize(size + 1, 0);
        freeBytes[size] = bytes;
        freeTotal += bytes;
    }
    const uint64_t total = 4 * pooledWords();
    const uint64_t roomLeft = 4 * static_cast<uint64_t>(poolEnd - bump);

    out << "DataAllocator stats: " << pools << " pools allocated\n";
    printStatsLine(out, "Total memory             ", total);
    // Large blocks are not part of these figures. In a new allocator, one 10-word block leaves
    // 65536 - 65496 - 0 = 40 bytes allocated.
    printStatsLine(out, "Memory allocated         ", total - roomLeft - freeTotal);
    printStatsLine(out, "Available in current pool", roomLeft);
    printStatsLine(out, "Deallocated available    ", freeTotal);
    out << "Details of deallocated memory:";
    for (uint32_t size = 1; size < freeBytes.size(); ++size) {
        if (freeBytes[size] == 0) continue;
        out << " [" << size << "]=";
        base_print_size(out, freeBytes[size]);
    }
    return out << "\n";
}

void DataAllocator::printStats(FILE* file) const {
    io::FileStreamBuffer buffer(file);
    // Declared after the buffer, so the stream is destroyed first and the buffer's destructor then
    // flushes the file.
    std::ostream out(&buffer);
    printStats(out);
}
