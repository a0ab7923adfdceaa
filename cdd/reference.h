#ifndef TESSEL_CDD_REFERENCE_H
#define TESSEL_CDD_REFERENCE_H

// A diagram is named by a 32-bit reference: the offset of its root node in
// the package's node arena, with bit 0 as the complement flag (the reference
// with the flag set denotes the complement of the node's set). Nodes are
// 8-byte aligned, so bit 0 of an offset is always free. 0 is no diagram.
//
// The single terminal node sits at a fixed offset, so false and true are
// constants: the terminal is false, its complement true.

#include <cstdint>

using cdd_ref_t = uint32_t;

constexpr cdd_ref_t cdd_null = 0;
constexpr cdd_ref_t cdd_false = 8;
constexpr cdd_ref_t cdd_true = cdd_false | 1u;

constexpr cdd_ref_t cdd_not(cdd_ref_t r) {
    return r ^ 1u;
}
constexpr uint32_t cdd_complement_bit(cdd_ref_t r) {
    return r & 1u;
}
// The reference to the node itself, without the complement flag.
constexpr cdd_ref_t cdd_regular(cdd_ref_t r) {
    return r & ~1u;
}
constexpr bool cdd_is_terminal(cdd_ref_t r) {
    return cdd_regular(r) == cdd_false;
}

// Operators of cdd_apply; disjunction and difference are conjunctions of
// complements (a or b = not(not a and not b), a minus b = a and not b).
constexpr uint32_t cdd_op_and = 0;
constexpr uint32_t cdd_op_xor = 1;

#endif
