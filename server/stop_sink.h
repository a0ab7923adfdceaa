#pragma once

#include <cstdint>

#include "pipeline/connectable.h"
#include "pipeline/sink.h"
#include "verifier/model/symbolic_state.h"

// The end of a plain reachability search: keeps a copy of the last state
// offered and tells the search to stop. The search tests its stop flag only
// before it takes the next waiting state, so the rest of the current
// expansion still arrives; each state replaces the one kept.
class StopSink : public pipeline::Sink<SymbolicState> {
  public:
    // `owner` is told to stop; `costFunction` (may be null) gives the kept
    // state's cost.
    StopSink(pipeline::Connectable* owner, SymbolicState::CostFunction costFunction)
        : owner(owner), costFunction(costFunction) {}
    ~StopSink() override;
    StopSink(const StopSink&) = delete;
    StopSink& operator=(const StopSink&) = delete;

    bool put(SymbolicState* state) override;

    // The copy kept, owned by the sink; null when nothing arrived.
    SymbolicState* getState() const { return kept; }
    // How many states were kept so far, each replacing the one before.
    uint64_t keptCount() const { return keeps; }
    int32_t getCost() const { return cost; }

  protected:
    // Releases the state kept so far and keeps a copy of `state`.
    void keep(const SymbolicState* state);

    SymbolicState* kept = nullptr;
    uint64_t keeps = 0;
    int32_t cost = 0;
    pipeline::Connectable* owner;
    SymbolicState::CostFunction costFunction;
};

// The end of the searches for the shortest and the fastest trace: keeps the
// first state of strictly lowest cost and publishes that cost as the bound
// below which the search prunes; never stops the search. It starts from the
// largest cost, so every reachable state of any cost is found.
class MinCostSink : public StopSink {
  public:
    // `costFunction` must not be null. Publishes the starting bound.
    MinCostSink(pipeline::Connectable* owner, SymbolicState::CostFunction costFunction);

    bool put(SymbolicState* state) override;
};

// Keeps the first state of strictly highest cost; neither stops the search
// nor publishes its bound. Belongs with the slowest trace, which no search
// offers.
class MaxCostSink : public StopSink {
  public:
    MaxCostSink(pipeline::Connectable* owner, SymbolicState::CostFunction costFunction);

    bool put(SymbolicState* state) override;
};
