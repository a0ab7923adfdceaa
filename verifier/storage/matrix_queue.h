#ifndef TESSEL_VERIFIER_STORAGE_MATRIX_QUEUE_H
#define TESSEL_VERIFIER_STORAGE_MATRIX_QUEUE_H

// Closed matrices held for their owners, oldest first, within a budget of
// bytes: a state set keeps the zones of its newest entries this way, as
// they came, and packs a zone only when the budget makes its matrix leave.
// Each matrix sits behind a small header in pool memory that links it into
// the queue, so that any one leaves in constant time.

#include <cstdint>

#include "base/data_allocator.h"
#include "dbm/bound.h"

namespace storage {

class MatrixQueue {
  public:
    // Matrices of dimension n.
    MatrixQueue(DataAllocator& memory, uint32_t n, uint64_t budget);
    MatrixQueue(const MatrixQueue&) = delete;
    MatrixQueue& operator=(const MatrixQueue&) = delete;

    // Whether one more matrix stays within the budget.
    bool fits() const { return bytes + matrixBytes <= budget; }
    void setBudget(uint64_t bytes) { budget = bytes; }
    // A copy of the bounds held for owner, the newest, with a hash of them
    // that the owner computed while they were at hand.
    dbm_bound_t* push(void* owner, const dbm_bound_t* bounds, uint32_t hash = 0);
    // The oldest matrix and its owner; the queue must not be empty.
    dbm_bound_t* oldest() const;
    void* ownerOf(const dbm_bound_t* matrix) const;
    uint32_t hashOf(const dbm_bound_t* matrix) const;
    // The matrix that leaves after the oldest, or null.
    dbm_bound_t* secondOldest() const;
    // Gives a matrix's memory back.
    void remove(dbm_bound_t* matrix);

    uint32_t size() const { return count; }

  private:
    struct Header {
        void* owner;
        Header* older;
        Header* newer;
        uint32_t hash;
        uint32_t unused;
    };

    static Header* headerOf(const dbm_bound_t* matrix);
    uint32_t blockWords() const;

    DataAllocator& memory;
    uint32_t dimension;
    uint64_t budget;
    uint64_t matrixBytes;
    uint64_t bytes = 0;
    uint32_t count = 0;
    Header* oldestHeader = nullptr;
    Header* newestHeader = nullptr;
};

}  // namespace storage

#endif
