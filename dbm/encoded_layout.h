#ifndef TESSEL_DBM_ENCODED_LAYOUT_H
#define TESSEL_DBM_ENCODED_LAYOUT_H

// Reading the parts of an encoded block (see dbm/encoded_dbm.h); shared by the
// writer, the reader and the comparisons.

#include <cstdint>
#include <cstring>

#include "dbm/bound.h"
#include "dbm/encoded_dbm.h"
#include "dbm/lanes.h"
#include "dbm/scratch.h"

namespace dbm_detail {

// 16-bit full copies store infinity as this value.
constexpr uint32_t encoded_infinity16 = 32766;

inline uint32_t form_code(uint32_t header) {
    return (header >> 16) & 7;
}
inline bool is_minimal(uint32_t header) {
    return (header & dbm_encoded_minimal) != 0;
}
inline bool has_16bit_values(uint32_t header) {
    return (header & dbm_encoded_16bit) != 0;
}
inline bool has_pair_list(uint32_t header) {
    return (header & dbm_encoded_pair_list) != 0;
}
inline uint32_t pair_width_code(uint32_t header) {
    return (header >> 19) & 3;
}
// Forms 2 and 3 (a pair list without the minimal-graph bit), and a pair list
// with the width code 3, which no writer produces and no index fits.
inline bool is_corrupt(uint32_t header) {
    const uint32_t form = form_code(header);
    return form == 2 || form == 3 || (form >= 6 && pair_width_code(header) == 3);
}

// Constraint count of a minimal block.
inline uint32_t constraint_count(const encoded_dbm_t* block) {
    return (block[0] & dbm_encoded_count_word) ? block[1] : block[0] >> 22;
}
// First value word of a minimal block.
inline const uint32_t* minimal_values(const encoded_dbm_t* block) {
    return block + ((block[0] & dbm_encoded_count_word) ? 2 : 1);
}
inline uint32_t value_words(uint32_t count, bool values16) {
    return values16 ? (count + 1) >> 1 : count;
}

// Value t of a minimal block (16-bit values are sign-extended).
inline dbm_bound_t minimal_value(const uint32_t* values, uint32_t t, bool values16) {
    if (!values16) return static_cast<dbm_bound_t>(values[t]);
    const uint32_t word = values[t >> 1];
    return static_cast<int16_t>((t & 1) ? (word >> 16) : (word & 0xffff));
}

// Entry t of a full copy (16-bit: 32766 is infinity).
inline dbm_bound_t full_copy_value(const uint32_t* values, uint32_t t, bool values16) {
    if (!values16) return static_cast<dbm_bound_t>(values[t]);
    const uint32_t word = values[t >> 1];
    const uint32_t half = (t & 1) ? (word >> 16) : (word & 0xffff);
    return half == encoded_infinity16 ? dbm_infinity : static_cast<int16_t>(half);
}

// The n * n matrix of a full copy: its values row by row, the diagonal left
// out, put back with (<= 0) on it. Between two entries of the diagonal lie n
// entries off it, which the values hold one after another: each such run is
// copied, or widened from 16 bits four lanes at a time.
inline void read_full_copy(dbm_bound_t* dst, uint32_t n, const uint32_t* values, bool values16) {
    if (n == 0) return;
    if (!values16) {
        for (uint32_t k = 0; k + 1 < n; ++k) {
            std::memcpy(dst + k * (n + 1) + 1, values + k * n, n * sizeof(dbm_bound_t));
        }
    } else if (n >= 4) {
        typedef int16_t Halves __attribute__((vector_size(8)));
        const auto* bytes = reinterpret_cast<const char*>(values);
        const Lanes infinity = Lanes{} + dbm_infinity;
        const Lanes stored = Lanes{} + static_cast<int32_t>(encoded_infinity16);
        for (uint32_t k = 0; k + 1 < n; ++k) {
            const char* from = bytes + 2 * k * n;
            dbm_bound_t* to = dst + k * (n + 1) + 1;
            // A last group that does not fill the lanes overlaps the one
            // before, inside the run.
            auto group = [&](uint32_t j) {
                Halves halves;
                std::memcpy(&halves, from + 2 * j, sizeof halves);
                const Lanes wide = __builtin_convertvector(halves, Lanes);
                const Lanes none = wide == stored;
                store_lanes(to + j, (wide & ~none) | (infinity & none));
            };
            uint32_t j = 0;
            for (; j + 4 <= n; j += 4) group(j);
            if (j < n) group(n - 4);
        }
    } else {
        for (uint32_t k = 0; k + 1 < n; ++k) {
            for (uint32_t j = 0; j < n; ++j) {
                dst[k * (n + 1) + 1 + j] = full_copy_value(values, k * n + j, true);
            }
        }
    }
    for (uint32_t i = 0; i < n; ++i) dst[i * (n + 1)] = dbm_le_zero;
}

// for_each_stored_constraint for blocks of 16- or of 32-bit values: the
// width is known through the loop, which runs for every stored zone a
// state is compared with.
template <bool values16, typename F>
bool for_each_stored_constraint_of(const encoded_dbm_t* block, F& f) {
    const uint32_t header = block[0];
    const uint32_t n = header & 0xffff;
    const uint32_t count = constraint_count(block);
    const uint32_t* values = minimal_values(block);
    const uint32_t* rest = values + value_words(count, values16);
    if (has_pair_list(header)) {
        const uint32_t bits = 4u << pair_width_code(header);
        const uint32_t mask = (1u << bits) - 1;
        // A word holds one, two or four pairs, from its low bits on: the
        // list is followed along rather than divided out.
        const uint32_t* word = rest;
        uint32_t shift = 0;
        for (uint32_t t = 0; t < count; ++t) {
            const uint32_t pair = *word >> shift;
            shift += 2 * bits;
            if (shift == 32) {
                shift = 0;
                ++word;
            }
            if (!f(pair & mask, (pair >> bits) & mask, minimal_value(values, t, values16)))
                return false;
        }
        return true;
    }
    // The offsets come in increasing order: the row is followed along
    // rather than divided out.
    const uint32_t words = (n * n + 31) / 32;
    uint32_t t = 0;
    uint32_t i = 0;
    uint32_t rowStart = 0;
    for (uint32_t w = 0; w < words && t < count; ++w) {
        for (uint32_t bits = rest[w]; bits != 0 && t < count; bits &= bits - 1, ++t) {
            const uint32_t k = w * 32 + static_cast<uint32_t>(__builtin_ctz(bits));
            while (k >= rowStart + n) {
                rowStart += n;
                ++i;
            }
            if (!f(i, k - rowStart, minimal_value(values, t, values16))) return false;
        }
    }
    return true;
}

// Calls f(i, j, value) for the stored constraints of a minimal block in order
// until f returns false; returns false exactly when f did. Pair width code 3
// is never written, so the caller rejects it first.
template <typename F>
bool for_each_stored_constraint(const encoded_dbm_t* block, F&& f) {
    if (has_16bit_values(block[0])) return for_each_stored_constraint_of<true>(block, f);
    return for_each_stored_constraint_of<false>(block, f);
}

}  // namespace dbm_detail

#endif
