/*
 * Derives a block's length and kind from its header, and from word 1 when the constraint count is
 * kept there.
 */
#include "dbm/encoded_dbm.h"

#include "dbm/encoded_layout.h"

using namespace dbm_detail;

uint32_t dbm_encoded_size(const encoded_dbm_t* block) {
    const uint32_t header = block[0];
    if (header <= 1) return 1;
    const uint64_t n = header & 0xffff;
    const uint32_t b16 = has_16bit_values(header) ? 1 : 0;
    // Two 16-bit values share a word, rounded up: n = 3 has 6 values, so (6 + 1) >> 1 = 3 words
    // plus the header make 4.
    if (!is_minimal(header)) return static_cast<uint32_t>(((n * (n - 1) + b16) >> b16) + 1);
    const uint64_t count = constraint_count(block);
    uint64_t size = 1 + ((header & dbm_encoded_count_word) ? 1 : 0) + ((count + b16) >> b16);
    if (has_pair_list(header)) {
        // A pair is two indices of 4 << w bits, so 1 << (w + 3) bits: 5 pairs at w = 0 take 40
        // bits, hence 2 words.
        size += ((count << (pair_width_code(header) + 3)) + 31) / 32;
    } else {
        size += (n * n + 31) / 32;
    }
    return static_cast<uint32_t>(size);
}

uint32_t dbm_encoded_type(const encoded_dbm_t* block) {
    static constexpr uint32_t by_form[8] = {1, 4, 7, 7, 2, 5, 3, 6};
    return block[0] == 1 ? 0 : by_form[form_code(block[0])];
}
