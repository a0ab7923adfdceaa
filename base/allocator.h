#ifndef TESSEL_BASE_ALLOCATOR_H
#define TESSEL_BASE_ALLOCATOR_H

// The record through which a writer of packed data (the encoded zones) takes
// and gives back blocks of 32-bit words without knowing where they come from.

#include <cstdint>

struct base_allocator_t {
    // Handed back unchanged to both functions.
    void* context;
    // Returns a block of n words.
    uint32_t* (*allocate)(uint32_t n, void* context);
    // Gives back a block of n words obtained from allocate with the same n.
    void (*release)(uint32_t* block, uint32_t n, void* context);
};

// Blocks on the ordinary heap; both ignore the arguments they do not need.
uint32_t* base_new_words(uint32_t n, void* context = nullptr);
void base_delete_words(uint32_t* block, uint32_t n = 0, void* context = nullptr);

// {null, base_new_words, base_delete_words}
extern const base_allocator_t base_default_allocator;

#endif
