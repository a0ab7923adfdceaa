#ifndef TESSEL_VERIFIER_STORAGE_COST_SORTING_FILTER_H
#define TESSEL_VERIFIER_STORAGE_COST_SORTING_FILTER_H

// Passes the successors of each explored state on from the highest cost to
// the lowest, so that a last-in-first-out order explores the cheapest first;
// equal costs are ordered by a random draw. The cost function comes as
// "old-quellant:PRUNING"; without one every cost is 0.

#include <cstdint>
#include <vector>

#include "verifier/model/symbolic_state.h"
#include "verifier/storage/sorting_filter.h"

class CostSortingFilter : public SortingFilter {
  public:
    static CostSortingFilter* create() { return new CostSortingFilter; }
    ~CostSortingFilter() override;

    void setProperty(const char* key, const void* value) override;
    bool put(SuccessorPair* item) override;
    // Passes the buffer on sorted; returns what it is given.
    bool afterPut(bool passed) override;
    void initialise() override { drop(); }
    void finish() override { drop(); }

    size_t buffered() const { return buffer.size(); }

  private:
    struct Record {
        int32_t cost;
        uint32_t random;
        SymbolicState* state;
        ConstEdgeArray edges;
    };

    void drop();

    std::vector<Record> buffer;
    SymbolicState::CostFunction cost = nullptr;
};

#endif
