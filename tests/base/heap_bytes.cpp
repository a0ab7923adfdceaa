#include "tests/base/heap_bytes.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<int64_t> live{0};
// Calls of operator new left until the one that fails; 0 for none.
std::atomic<int64_t> untilFailure{0};
// What untilFailure becomes once its failure came; 0 for nothing more.
std::atomic<int64_t> thenUntilFailure{0};
// A failure is armed, and has not been disarmed.
std::atomic<bool> armed{false};
std::atomic<bool> failed{false};
std::atomic<bool> failedAgain{false};
std::atomic<int64_t> callsAfterFailure{0};

// Each block is preceded by the size asked for, so that it is counted
// alike when it comes and when it goes, whichever form of delete gives it
// back; the header keeps the block as aligned as malloc's.
constexpr std::size_t kHeader = 16;

}  // namespace

// Replacements of the global allocation functions; malloc and free pair up,
// which the compiler cannot see through the replaced operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (armed.load(std::memory_order_relaxed) && failed.load(std::memory_order_relaxed)) {
        callsAfterFailure.fetch_add(1, std::memory_order_relaxed);
    }
    if (untilFailure.load(std::memory_order_relaxed) > 0 &&
        untilFailure.fetch_sub(1, std::memory_order_relaxed) == 1) {
        if (failed.exchange(true, std::memory_order_relaxed)) {
            failedAgain.store(true, std::memory_order_relaxed);
        } else {
            untilFailure.store(thenUntilFailure.exchange(0, std::memory_order_relaxed),
                               std::memory_order_relaxed);
        }
        throw std::bad_alloc();
    }
    if (size > SIZE_MAX - kHeader) throw std::bad_alloc();
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + size));
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &size, sizeof size);
    live.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    return block + kHeader;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    std::size_t size;
    std::memcpy(&size, block, sizeof size);
    live.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
    std::free(block);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace heap_test {

int64_t liveHeapBytes() {
    return live.load(std::memory_order_relaxed);
}

void failAllocation(int64_t count) {
    failAllocations(count, 0);
}

void failAllocations(int64_t count, int64_t later) {
    armed.store(false, std::memory_order_relaxed);
    untilFailure.store(0, std::memory_order_relaxed);
    if (count <= 0) return;
    failed.store(false, std::memory_order_relaxed);
    failedAgain.store(false, std::memory_order_relaxed);
    callsAfterFailure.store(0, std::memory_order_relaxed);
    thenUntilFailure.store(later, std::memory_order_relaxed);
    armed.store(true, std::memory_order_relaxed);
    untilFailure.store(count, std::memory_order_relaxed);
}

bool allocationFailed() {
    return failed.load(std::memory_order_relaxed);
}

bool secondAllocationFailed() {
    return failedAgain.load(std::memory_order_relaxed);
}

int64_t allocationsAfterFailure() {
    return callsAfterFailure.load(std::memory_order_relaxed);
}

}  // namespace heap_test
