#ifndef TESSEL_BASE_BIT_STRING_H
#define TESSEL_BASE_BIT_STRING_H

// Bit strings held in arrays of 32-bit words: bit k is bit (k mod 32) of
// word k / 32. The zone library maps the set bits of a clock bit string to
// consecutive indices when it changes the dimension of a zone.

#include <cstdint>

// For every set bit k, in increasing k, writes its rank among the set bits
// (0, 1, 2, ...) into table[k]; slots of clear bits are left alone. The table
// has 32 slots per word. Returns the number of set bits.
uint32_t base_bits_to_indices(const uint32_t* bits, uint32_t words, uint32_t* table);

// True when table holds the ranks 0, 1, 2, ... at the set bits in increasing
// order and there are exactly count set bits.
bool base_check_indices(const uint32_t* bits, uint32_t words, const uint32_t* table,
                        uint32_t count);

// Fills p[0..n) from the process's pseudo-random generator.
void base_random_words(uint32_t* p, uint32_t n);

// A random n-word bit string with setBits set bits: each word is mask | a
// random value with its highest bits cleared down to what is still needed;
// bits still missing at the end are set from bit 0 upwards.
void base_random_bits(uint32_t* p, uint32_t n, uint32_t setBits, uint32_t mask);

// Clears every set bit at or above position and sets as many clear bits
// below it, nearest first; those that find no room are dropped. Nothing
// happens when position lies beyond the n words.
void base_bits_move_below(uint32_t* p, uint32_t n, uint32_t position);

#endif
