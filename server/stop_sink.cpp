#include "server/stop_sink.h"

#include <limits>

#include "pipeline/property_keys.h"

StopSink::~StopSink() {
    SymbolicState::release(kept);
}

void StopSink::keep(const SymbolicState* state) {
    SymbolicState* copy = SymbolicState::clone(state);
    SymbolicState::release(kept);
    kept = copy;
    ++keeps;
}

bool StopSink::put(SymbolicState* state) {
    keep(state);
    if (costFunction != nullptr) cost = costFunction(state);
    const bool stop = true;
    owner->setProperty(pipeline::KEY_STOP, &stop);
    return true;
}

MinCostSink::MinCostSink(pipeline::Connectable* owner, SymbolicState::CostFunction costFunction)
    : StopSink(owner, costFunction) {
    // The bound starts above every cost a state can have: a state whose cost
    // reaches some fixed ceiling must still be found, so the first state
    // offered is always kept.
    cost = std::numeric_limits<int32_t>::max();
    owner->setProperty(pipeline::KEY_MINCOST, &cost);
}

bool MinCostSink::put(SymbolicState* state) {
    const int32_t c = costFunction(state);
    if (c < cost || kept == nullptr) {
        cost = c;
        owner->setProperty(pipeline::KEY_MINCOST, &cost);
        keep(state);
    }
    return true;
}

MaxCostSink::MaxCostSink(pipeline::Connectable* owner, SymbolicState::CostFunction costFunction)
    : StopSink(owner, costFunction) {
    cost = std::numeric_limits<int32_t>::min();
}

bool MaxCostSink::put(SymbolicState* state) {
    const int32_t c = costFunction(state);
    if (c > cost || kept == nullptr) {
        cost = c;
        keep(state);
    }
    return true;
}
