#ifndef TESSEL_TESTS_BASE_HEAP_BYTES_H
#define TESSEL_TESTS_BASE_HEAP_BYTES_H

// A test binary linked with heap_bytes.cpp counts the bytes of every block
// that the global operator new hands out and operator delete takes back, so
// a test can show that work leaves no heap memory behind: read the count
// before and after, and compare. It can also make one allocation fail, as an
// exhausted heap would, to show what a failure at that point leaves behind.

#include <cstdint>

namespace heap_test {

// Bytes of the blocks from operator new not yet given back.
int64_t liveHeapBytes();

// From now on, the k-th call of the global operator new (1: the next one)
// throws std::bad_alloc instead of allocating; 0 lets every call allocate.
void failAllocation(uint64_t k);

}  // namespace heap_test

#endif
