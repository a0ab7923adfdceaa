/*
 * Keeps copies of matrices in a doubly linked list whose links sit in a header directly in front
 * of each matrix, both in one pool block. Callers hold only the matrix pointer, and stepping back
 * over the header recovers its owner, hash and links. A push appends at the newest end, and the
 * byte total that fits() reads moves with each push and removal.
 */
#include "verifier/storage/matrix_queue.h"

#include "verifier/storage/pool_words.h"
#include "verifier/storage/word_copy.h"

namespace storage {

namespace {
constexpr uint32_t kHeaderWords = 8;
}

MatrixQueue::MatrixQueue(DataAllocator& memory, uint32_t n, uint64_t budget)
    : memory(memory), dimension(n), budget(budget) {
    static_assert(sizeof(Header) == kHeaderWords * sizeof(uint32_t));
    matrixBytes = uint64_t{blockWords()} * sizeof(uint32_t);
}

// Header plus matrix, rounded up to an even count so that the header's pointers stay 8-byte
// aligned: dimension 5 gives 8 + 25 = 33, so 34 words.
uint32_t MatrixQueue::blockWords() const {
    return evenWords(kHeaderWords + dimension * dimension);
}

MatrixQueue::Header* MatrixQueue::headerOf(const dbm_bound_t* matrix) {
    return reinterpret_cast<Header*>(const_cast<dbm_bound_t*>(matrix) - kHeaderWords);
}

// The budget is not checked here; a caller that means to keep to it asks fits() first.
dbm_bound_t* MatrixQueue::push(void* owner, const dbm_bound_t* bounds, uint32_t hash) {
    auto* header = reinterpret_cast<Header*>(memory.allocate(blockWords()));
    header->owner = owner;
    header->hash = hash;
    header->older = newestHeader;
    header->newer = nullptr;
    if (newestHeader != nullptr) {
        newestHeader->newer = header;
    } else {
        oldestHeader = header;
    }
    newestHeader = header;
    bytes += matrixBytes;
    ++count;
    auto* matrix = reinterpret_cast<dbm_bound_t*>(header) + kHeaderWords;
    copyWords(matrix, bounds, dimension * dimension);
    return matrix;
}

dbm_bound_t* MatrixQueue::oldest() const {
    return reinterpret_cast<dbm_bound_t*>(oldestHeader) + kHeaderWords;
}

void* MatrixQueue::ownerOf(const dbm_bound_t* matrix) const {
    return headerOf(matrix)->owner;
}

uint32_t MatrixQueue::hashOf(const dbm_bound_t* matrix) const {
    return headerOf(matrix)->hash;
}

dbm_bound_t* MatrixQueue::secondOldest() const {
    if (oldestHeader == nullptr || oldestHeader->newer == nullptr) return nullptr;
    return reinterpret_cast<dbm_bound_t*>(oldestHeader->newer) + kHeaderWords;
}

void MatrixQueue::remove(dbm_bound_t* matrix) {
    Header* header = headerOf(matrix);
    if (header->older != nullptr) {
        header->older->newer = header->newer;
    } else {
        oldestHeader = header->newer;
    }
    if (header->newer != nullptr) {
        header->newer->older = header->older;
    } else {
        newestHeader = header->older;
    }
    bytes -= matrixBytes;
    --count;
    // The word count must match the one push allocated, which holds because the dimension stays
    // fixed after construction.
    memory.deallocate(reinterpret_cast<uint32_t*>(header), blockWords());
}

}  // namespace storage
