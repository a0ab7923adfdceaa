#ifndef TESSEL_TESTS_VERIFIER_STORAGE_PAIR_SINK_H
#define TESSEL_TESTS_VERIFIER_STORAGE_PAIR_SINK_H

// The end of a test pipeline: takes the states it is given (or refuses and
// releases them) and remembers their variable a and trace id in order.

#include <cstdint>
#include <vector>

#include "pipeline/sink.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/storage/successor_pair.h"

namespace storage_test {

class PairSink : public pipeline::Sink<SuccessorPair> {
  public:
    ~PairSink() override { releaseAll(); }

    bool put(SuccessorPair* item) override {
        values.push_back(item->first->getVariables()[0]);
        traceIds.push_back(item->first->traceId);
        if (!answer) {
            SymbolicState::release(item->first);
            return false;
        }
        kept.push_back(item->first);
        return true;
    }

    // Call before the System goes.
    void releaseAll() {
        for (SymbolicState* state : kept) SymbolicState::release(state);
        kept.clear();
    }

    bool answer = true;
    std::vector<int32_t> values;
    std::vector<int32_t> traceIds;
    std::vector<SymbolicState*> kept;
};

}  // namespace storage_test

#endif
