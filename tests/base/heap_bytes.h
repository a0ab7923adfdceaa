#ifndef TESSEL_TESTS_BASE_HEAP_BYTES_H
#define TESSEL_TESTS_BASE_HEAP_BYTES_H

// A test binary linked with heap_bytes.cpp counts the bytes of every block
// that the global operator new hands out and operator delete takes back, so
// a test can show that work leaves no heap memory behind: read the count
// before and after, and compare. It can also make one chosen allocation
// fail, to show the same of work that runs out of memory.

#include <cstdint>

namespace heap_test {

// Bytes of the blocks from operator new not yet given back.
int64_t liveHeapBytes();

// Makes the `count`-th call of operator new from now on throw
// std::bad_alloc (1: the next one), and no other; 0 makes none fail.
void failAllocation(int64_t count);
// The same, and once that call has failed, the `later`-th call after it
// fails too (1: the one right after): a second failure in what runs after
// the first (the unwinding, the rollbacks, the answer). 0 for none.
void failAllocations(int64_t count, int64_t later);
// The call armed last has failed (disarming with 0 does not forget it).
bool allocationFailed();
// The second call armed last has failed too.
bool secondAllocationFailed();
// Calls of operator new after the armed failure, up to disarming: what
// ran after the failure and allocated (all of them, whether or not one was
// armed to fail too).
int64_t allocationsAfterFailure();

}  // namespace heap_test

#endif
