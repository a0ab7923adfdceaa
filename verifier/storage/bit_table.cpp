/*
 * Allocates the bit array on demand from anonymous memory, with a zeroed heap block as fallback.
 * test and set both call allocate first, so resize and clear need only drop the array.
 */
#include "verifier/storage/bit_table.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

void BitTable::resize(uint32_t count) {
    if (count == 0 || count == bits) return;
    words.reset();
    bits = count;
}

void BitTable::allocate() {
    if (words) return;
    const std::size_t bytes = wordCount() * sizeof(uint32_t);
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block != MAP_FAILED) {
        words = std::unique_ptr<uint32_t[], Unmap>(static_cast<uint32_t*>(block), Unmap{bytes});
        return;
    }
    block = std::calloc(wordCount(), sizeof(uint32_t));
    if (block == nullptr) throw std::bad_alloc();
    // Byte count 0 tells the deleter to use free, not munmap.
    words = std::unique_ptr<uint32_t[], Unmap>(static_cast<uint32_t*>(block), Unmap{0});
}

void BitTable::clear() {
    words.reset();
}

bool BitTable::test(uint32_t index) {
    allocate();
    // An index taken before a resize still lands inside the array. Bit 70 is bit 6 of word 2.
    index %= bits;
    return ((words[index / 32] >> (index % 32)) & 1) != 0;
}

void BitTable::set(uint32_t index) {
    allocate();
    index %= bits;
    words[index / 32] |= 1u << (index % 32);
}

void BitTable::Unmap::operator()(uint32_t* block) const {
    if (bytes == 0) {
        std::free(block);
    } else {
        munmap(block, bytes);
    }
}
