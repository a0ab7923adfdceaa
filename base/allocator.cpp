/*
 * Serves word blocks from array new, uninitialised, so failure throws instead of returning null.
 */
#include "base/allocator.h"

uint32_t* base_new_words(uint32_t n, void*) {
    return new uint32_t[n];
}

void base_delete_words(uint32_t* block, uint32_t, void*) {
    delete[] block;
}

const base_allocator_t base_default_allocator = {nullptr, base_new_words, base_delete_words};
