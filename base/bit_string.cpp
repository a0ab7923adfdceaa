/*
 * Works on bit strings word by word: ranks set bits, checks such ranks, fills strings at random
 * and moves bits below a position. The rank loops strip the lowest set bit with word & (word - 1),
 * so they meet bits in increasing order and pass zero words at once. Ranks run on across words.
 */
#include "base/bit_string.h"

#include <bit>
#include <cstdlib>

uint32_t base_bits_to_indices(const uint32_t* bits, uint32_t words, uint32_t* table) {
    uint32_t rank = 0;
    for (uint32_t w = 0; w < words; ++w, table += 32) {
        // For word 0x12 (bits 1 and 4) this writes table[1] = 0 and table[4] = 1 when rank starts
        // at 0.
        for (uint32_t word = bits[w]; word != 0; word &= word - 1) {
            table[std::countr_zero(word)] = rank++;
        }
    }
    return rank;
}

bool base_check_indices(const uint32_t* bits, uint32_t words, const uint32_t* table,
                        uint32_t count) {
    uint32_t rank = 0;
    for (uint32_t w = 0; w < words; ++w, table += 32) {
        for (uint32_t word = bits[w]; word != 0; word &= word - 1) {
            if (table[std::countr_zero(word)] != rank++) return false;
        }
    }
    return rank == count;
}

void base_random_words(uint32_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<uint32_t>(std::rand());
}

void base_random_bits(uint32_t* p, uint32_t n, uint32_t setBits, uint32_t mask) {
    if (setBits == 0) {
        for (uint32_t i = 0; i < n; ++i) p[i] = 0;
        return;
    }
    uint32_t needed = setBits;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t w = mask | static_cast<uint32_t>(std::rand());
        uint32_t count = static_cast<uint32_t>(std::popcount(w));
        // Drops the highest set bit. Once needed is 0, later words are emptied entirely, mask bits
        // included.
        for (; count > needed; --count) w &= ~(0x80000000u >> std::countl_zero(w));
        p[i] = w;
        needed -= count;
    }
    for (uint32_t i = 0; i < n && needed != 0; ++i) {
        for (uint32_t b = 0; b < 32 && needed != 0; ++b) {
            if ((p[i] & (1u << b)) == 0) {
                p[i] |= 1u << b;
                --needed;
            }
        }
    }
}

void base_bits_move_below(uint32_t* p, uint32_t n, uint32_t position) {
    const uint32_t first = position / 32;
    if (n == 0 || first >= n) return;

    // Position 35 gives first = 1 and high = 0xfffffff8, so bits 0 to 2 of word 1 stay put.
    const uint32_t high = ~0u << (position % 32);
    uint32_t moved = static_cast<uint32_t>(std::popcount(p[first] & high));
    p[first] &= ~high;
    for (uint32_t w = first + 1; w < n; ++w) {
        moved += static_cast<uint32_t>(std::popcount(p[w]));
        p[w] = 0;
    }

    // Walk down from just below the position, filling clear bits.
    for (int64_t k = static_cast<int64_t>(position) - 1; k >= 0 && moved != 0; --k) {
        uint32_t& word = p[k / 32];
        const uint32_t bit = 1u << (k % 32);
        if ((word & bit) == 0) {
            word |= bit;
            --moved;
        }
    }
}
