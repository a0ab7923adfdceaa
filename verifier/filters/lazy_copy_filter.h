#ifndef TESSEL_VERIFIER_FILTERS_LAZY_COPY_FILTER_H
#define TESSEL_VERIFIER_FILTERS_LAZY_COPY_FILTER_H

// Stands right after the transition filter and gives every transition a
// state of its own: each transition is held back until the next one
// arrives, which then passes it on with a copy of the (still unchanged)
// state; the last transition gets the incoming state itself with the end
// marker, which is not passed on. A state without transitions is released.
// So n transitions cost n - 1 copies, and every pair passed on owns its
// state and an interned edge array.
//
// A transition held back is forgotten when an exception passes or the
// filter is initialised again, so it never applies to another state.

#include "pipeline/abstract_filter.h"
#include "verifier/model/const_edge_array.h"
#include "verifier/storage/successor_pair.h"

class LazyCopyFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair> {
  public:
    static LazyCopyFilter* create() { return new LazyCopyFilter(); }

    void initialise() override { pending = ConstEdgeArray::empty; }
    // Always true; the answers of its own puts are ignored.
    bool put(SuccessorPair* item) override;

  private:
    ConstEdgeArray pending = ConstEdgeArray::empty;
};

#endif
