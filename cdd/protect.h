#ifndef TESSEL_CDD_PROTECT_H
#define TESSEL_CDD_PROTECT_H

// Protection of intermediate results inside the operations. Creating a node
// may run a collection, so an operation references each intermediate result
// before it creates further nodes. A result that becomes the child of a new
// node, or the operation's own result, has its protection taken back without
// release processing (the count may drop to 0: the node is a fresh result
// again, not dead); a result that is thrown away is released with cdd_deref.

#include "cdd/node.h"
#include "cdd/reference_count.h"

inline void cdd_protect(cdd_ref_t r) {
    if (cdd_is_terminal(r)) return;
    uint32_t& info = cdd_node_info(r);
    if ((info & cdd_dead_bit) != 0) cdd_revive(r);
    if ((info & cdd_count_mask) != cdd_count_mask) info += 1u << cdd_count_shift;
}

inline void cdd_unprotect(cdd_ref_t r) {
    if (cdd_is_terminal(r)) return;
    uint32_t& info = cdd_node_info(r);
    if ((info & cdd_count_mask) != cdd_count_mask) info -= 1u << cdd_count_shift;
}

// Arguments of a public operation stay referenced while it runs, so that a
// fresh argument nobody holds yet survives anything the operation does.
class cdd_argument_guard {
  public:
    explicit cdd_argument_guard(cdd_ref_t r) : r_(r) {
        if (r_ != cdd_null) cdd_protect(r_);
    }
    ~cdd_argument_guard() {
        if (r_ != cdd_null) cdd_unprotect(r_);
    }
    cdd_argument_guard(const cdd_argument_guard&) = delete;
    cdd_argument_guard& operator=(const cdd_argument_guard&) = delete;

  private:
    cdd_ref_t r_;
};

#endif
