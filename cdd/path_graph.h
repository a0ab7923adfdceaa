#ifndef TESSEL_CDD_PATH_GRAPH_H
#define TESSEL_CDD_PATH_GRAPH_H

// The constraint graph of the path a reduction is on, and an incremental
// test that its constraints have a common solution. An edge (from, to, b)
// stands for x_from - x_to bounded by b. The test is Bellman-Ford from a
// virtual source with Tarjan's rule of dissolving the subtree of every
// improved clock, so a negative cycle shows as soon as a clock would become
// its own ancestor. Adding an edge only queues its source clock; removing one
// leaves the distances as they are: they stay a valid start for the smaller
// edge set, and a test only relaxes from queued clocks.
//
// Weights are pairs {sum of constants, number of strict bounds}, summed in
// 64 bits; p is shorter than q when its sum is smaller, or the sums are equal
// and p counts more strict bounds.

#include <cstdint>
#include <vector>

#include "dbm/bound.h"

struct cdd_path_graph_t {
    struct Distance {
        int64_t sum;
        int64_t strict;
    };
    struct Edge {
        uint32_t to;
        dbm_bound_t bound;
    };

    uint32_t n = 0;
    std::vector<Distance> distance;
    std::vector<std::vector<Edge>> edges;  // per clock, used as a stack
    // FIFO queue of clocks, a doubly linked list over 0..n with head n.
    std::vector<uint32_t> queueNext;
    std::vector<uint32_t> queuePrevious;
    std::vector<uint8_t> queued;
    // Shortest-path tree as a preorder thread over 0..n with root n.
    std::vector<uint32_t> threadNext;
    std::vector<uint32_t> threadPrevious;
    std::vector<uint32_t> depth;
    std::vector<uint8_t> attached;
};

// Starts an empty graph over the package's clocks (or n clocks).
void cdd_path_init();
void cdd_path_init(uint32_t n);
void cdd_path_add(uint32_t from, uint32_t to, dbm_bound_t bound);
// Drops the edge added last from `from`.
void cdd_path_remove(uint32_t from);
// True when the edges have a common solution.
bool cdd_path_feasible();

#endif
