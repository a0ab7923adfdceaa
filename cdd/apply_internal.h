#ifndef TESSEL_CDD_APPLY_INTERNAL_H
#define TESSEL_CDD_APPLY_INTERNAL_H

// The apply recursion and the helpers the one-pass apply-and-reduce shares
// with it. The recursion runs with the operator in cdd_package.op and needs
// its operands protected by the caller.

#include <cstdint>

#include "cdd/node.h"
#include "cdd/package_state.h"
#include "cdd/reference.h"

cdd_ref_t cdd_apply_recursion(cdd_ref_t a, cdd_ref_t b);

// The result when the terminal rules decide it.
bool cdd_apply_terminal_rule(cdd_ref_t a, cdd_ref_t b, uint32_t op, cdd_ref_t* result);

inline uint32_t cdd_level_of(cdd_ref_t r) {
    return cdd_is_terminal(r) ? cdd_terminal_level : cdd_node_level(r);
}

inline bool cdd_level_is_boolean(uint32_t level) {
    return cdd_package.levels[level].type == cdd_level_boolean;
}

// An operand seen on a level: its own pairs (children with its complement
// applied) when it lies on that level, else the single pair
// {operand, no bound}.
class cdd_pair_view {
  public:
    cdd_pair_view(cdd_ref_t operand, uint32_t level) {
        if (cdd_level_of(operand) == level) {
            pairs_ = cdd_node_pairs(operand);
            complement_ = cdd_complement_bit(operand);
        } else {
            single_ = {operand, dbm_infinity};
            pairs_ = &single_;
            complement_ = 0;
        }
    }
    cdd_pair_view(const cdd_pair_view&) = delete;
    cdd_pair_view& operator=(const cdd_pair_view&) = delete;

    cdd_ref_t child(uint32_t k) const { return pairs_[k].child ^ complement_; }
    dbm_bound_t bound(uint32_t k) const { return pairs_[k].bound; }

  private:
    const cdd_pair_t* pairs_;
    uint32_t complement_;
    cdd_pair_t single_{};
};

// The cofactors of an operand on a boolean level.
inline cdd_ref_t cdd_low_cofactor(cdd_ref_t r, uint32_t level) {
    return cdd_level_of(r) == level ? cdd_node_low(r) ^ cdd_complement_bit(r) : r;
}
inline cdd_ref_t cdd_high_cofactor(cdd_ref_t r, uint32_t level) {
    return cdd_level_of(r) == level ? cdd_node_high(r) ^ cdd_complement_bit(r) : r;
}

#endif
