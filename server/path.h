#pragma once

#include <vector>

#include "base/object.h"
#include "verifier/model/const_edge_array.h"
#include "verifier/model/symbolic_state.h"

// One node of a path of states rebuilt from a trace: the state, the
// transition that led to it and the node before it. A path is held through
// its last node; the predecessor handles keep the whole chain alive, and
// every node returns its state to its System when it goes.
class Path : public base::Object {
  public:
    // Takes over `state`.
    Path(Path* predecessor, ConstEdgeArray edges, SymbolicState* state)
        : predecessor(predecessor), edges(edges), state(state) {}
    ~Path() override;
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    // Walks back from `last` to the first node, pointing each predecessor's
    // successor at the node it was reached from; returns the first node.
    static Path* first(Path* last);

    // Narrows the zones along the path backwards: each state keeps only the
    // valuations from which the next state of the path is reached.
    static void narrowBackwards(Path* last);

    // Concrete delays along the path that end in the clock valuation
    // `valuation` (index 0 the reference clock; floating-point values): each
    // node's delay is stored, and the valuation is moved back along the
    // path as it goes.
    static void computeDelays(Path* last, std::vector<float>& valuation);

    Path* getPredecessor() const { return predecessor.get(); }
    Path* getSuccessor() const { return successor; }
    ConstEdgeArray getEdges() const { return edges; }
    SymbolicState* getState() const { return state; }
    double getDelay() const { return delay; }

  private:
    base::Ref<Path> predecessor;
    Path* successor = nullptr;
    ConstEdgeArray edges;
    SymbolicState* state;
    double delay = 0;
};

using PathRef = base::Ref<Path>;

// Adds x to every value but the reference clock's; nothing when x is 0.
void shiftValuation(std::vector<float>& valuation, float x);
