#ifndef TESSEL_CDD_PROTECT_H
#define TESSEL_CDD_PROTECT_H

// Protection of intermediate results inside the operations. Creating a node
// may run a collection, so an operation references each intermediate result
// before it creates further nodes. A result that becomes the child of a new
// node, or the operation's own result, has its protection taken back without
// release processing (the count may drop to 0: the node is a fresh result
// again, not dead); a result that is thrown away is released with cdd_deref.

#include <cstddef>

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

// The arguments of a public operation. They stay referenced while it runs,
// so that an argument nobody holds survives the collections the operation
// may cause. An argument nobody held (an unreferenced result, typically of
// another operation) is released when the operation ends, unless the result
// holds it, so that chains like cdd_reduce(cdd_apply(...)) leave no garbage
// behind that no collection could ever free; like any unreferenced result it
// is still good for the next operation, which revives it.
class cdd_argument_guard {
  public:
    explicit cdd_argument_guard(cdd_ref_t r)
        : r_(r),
          unheld_(r != cdd_null && !cdd_is_terminal(r) && cdd_node_refs(r) == 0),
          done_(r == cdd_null) {
        if (!done_) cdd_protect(r_);
    }
    ~cdd_argument_guard() {
        if (!done_) cdd_unprotect(r_);
    }
    cdd_argument_guard(const cdd_argument_guard&) = delete;
    cdd_argument_guard& operator=(const cdd_argument_guard&) = delete;

    void end() {
        if (done_) return;
        done_ = true;
        if (unheld_) {
            cdd_deref(r_);
        } else {
            cdd_unprotect(r_);
        }
    }

  private:
    cdd_ref_t r_;
    bool unheld_;
    bool done_;
};

// Ends the guards, the last one first, with the result protected, and returns
// the result unreferenced.
template <typename... Guards>
cdd_ref_t cdd_finish(cdd_ref_t result, Guards&... guards) {
    cdd_protect(result);
    cdd_argument_guard* list[] = {&guards...};
    for (size_t k = sizeof...(guards); k-- > 0;) list[k]->end();
    cdd_unprotect(result);
    return result;
}

#endif
