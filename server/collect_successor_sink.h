#pragma once

#include <vector>

#include "pipeline/sink.h"
#include "verifier/storage/successor_pair.h"

// Appends every successor pair it receives to a vector, with the edge array
// interned; the vector's owner takes over the states.
class CollectSuccessorSink : public pipeline::Sink<SuccessorPair> {
  public:
    explicit CollectSuccessorSink(std::vector<SuccessorPair>& pairs) : pairs(pairs) {}

    bool put(SuccessorPair* pair) override {
        pairs.emplace_back(pair->first, ConstEdgeArray::intern(pair->second));
        return true;
    }

  private:
    std::vector<SuccessorPair>& pairs;
};
