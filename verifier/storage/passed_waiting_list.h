#ifndef TESSEL_VERIFIER_STORAGE_PASSED_WAITING_LIST_H
#define TESSEL_VERIFIER_STORAGE_PASSED_WAITING_LIST_H

// The store at the centre of a search. Successors are put in as (state,
// edges) pairs; a state that no stored state covers is kept, queued in the
// waiting order and passed on as a pair to the sink connected to the output.
// get hands the waiting states out again, one reference at a time; each
// reference is released once, before the next get.
//
// The list must be connected before the first put.

#include <cstdint>

#include "pipeline/buffer.h"
#include "pipeline/generator.h"
#include "pipeline/source.h"
#include "verifier/storage/successor_pair.h"
#include "verifier/storage/symbolic_state_reference.h"

class PassedWaitingList : public pipeline::Generator<SuccessorPair>,
                          public pipeline::Buffer<SuccessorPair, SymbolicStateReference*> {
  public:
    void connect(pipeline::Sink<SuccessorPair>* sink) override { successor = sink; }

    // A new source of references to every stored state, owned by the caller,
    // or null when the list cannot enumerate its states.
    virtual pipeline::Source<SymbolicStateReference*>* enumerate() = 0;
    // Stores a state as passed without queueing it; true when no stored
    // state covered it. The state stays with the caller.
    virtual bool addPassed(SymbolicState* state) = 0;
    // Empties the waiting order.
    virtual void clearWaiting() = 0;
    virtual uint32_t storedCount() { return 0; }

  protected:
    pipeline::Sink<SuccessorPair>* successor = nullptr;
};

#endif
