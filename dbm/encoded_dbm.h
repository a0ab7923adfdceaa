#ifndef TESSEL_DBM_ENCODED_DBM_H
#define TESSEL_DBM_ENCODED_DBM_H

// The compact block in which the state stores keep closed zones: a full copy
// without the diagonal, or the minimal constraint graph without the lower
// bounds x >= 0 that every zone has, with 32- or 16-bit values and the
// constraint set as a bit matrix or a list of index pairs, whichever block is
// smallest. Equal zones always give bit-identical blocks.
//
// Word 0 is the header:
//   bits 0-15   dimension n
//   bit 16      16-bit values (else 32-bit)
//   bit 17      constraint set as a pair list (only with bit 18)
//   bit 18      minimal graph (else full copy)
//   bits 19-20  pair width code w: each index of a pair takes 4 << w bits
//   bit 21      the constraint count is in word 1 (else in bits 22-31)
//   bits 22-31  constraint count when below 1024
// The headers 0 and 1 alone are the zones of dimension 0 and 1, and
// n | 0x60000 alone is the unconstrained zone of dimension n.

#include <cstdint>

using encoded_dbm_t = uint32_t;  // a block is addressed by its header word

constexpr uint32_t dbm_encoded_16bit = 1u << 16;
constexpr uint32_t dbm_encoded_pair_list = 1u << 17;
constexpr uint32_t dbm_encoded_minimal = 1u << 18;
constexpr uint32_t dbm_encoded_count_word = 1u << 21;

// Size of the block in words.
uint32_t dbm_encoded_size(const encoded_dbm_t* block);

// Dimension of the zone held in the block.
inline uint32_t dbm_encoded_dimension(const encoded_dbm_t* block) {
    return block[0] & 0xffff;
}

// Kind of block: 0 the zone of dimension 1; 1 full copy 32-bit, 4 full copy
// 16-bit, 2 bit matrix 32-bit, 5 bit matrix 16-bit, 3 pair list 32-bit,
// 6 pair list 16-bit, 7 invalid.
uint32_t dbm_encoded_type(const encoded_dbm_t* block);

#endif
