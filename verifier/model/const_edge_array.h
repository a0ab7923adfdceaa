#ifndef TESSEL_VERIFIER_MODEL_CONST_EDGE_ARRAY_H
#define TESSEL_VERIFIER_MODEL_CONST_EDGE_ARRAY_H

// The name of one transition: a null-terminated array of Edge pointers (one
// edge, or the edges of a synchronisation). Interned arrays are canonical, so
// equal transitions share one array and compare by pointer; the interning
// table lives until the process ends and frees its arrays then, or earlier
// with the network whose edges they name.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

class Edge;

class ConstEdgeArray {
  public:
    // The array of no edges: the transition that brings the initial state.
    static const ConstEdgeArray empty;

    constexpr ConstEdgeArray() : edges(emptyWords) {}
    constexpr explicit ConstEdgeArray(Edge* const* edges) : edges(edges) {}

    Edge* const* get() const { return edges; }
    Edge* operator[](uint32_t k) const { return edges[k]; }
    Edge* const* begin() const { return edges; }
    // Null for a null array; else the terminating null's position.
    Edge* const* end() const {
        if (edges == nullptr) return nullptr;
        Edge* const* p = edges;
        while (*p != nullptr) ++p;
        return p;
    }
    bool isNull() const { return edges == nullptr; }
    // No edges (or no array at all).
    bool isEmpty() const { return edges == nullptr || edges[0] == nullptr; }

    // Words including the terminating null.
    uint32_t size() const;
    // Same pointer, or the same edges in the same order.
    bool operator==(const ConstEdgeArray& other) const;

    // Copies the array, terminator included, into destination.
    void copy(Edge** destination) const;

    // The canonical array equal to the given one, which may be a temporary.
    static ConstEdgeArray intern(ConstEdgeArray array);
    static ConstEdgeArray intern(Edge* const* edges) { return intern(ConstEdgeArray(edges)); }
    static uint32_t internedCount();
    // Frees every interned array that names one of the edges, and what the
    // edges remember of interning: a network compiled again for every query
    // would otherwise leave the arrays of each compilation behind. The
    // edges are those of one network (no array names edges of two), sorted
    // by address. Allocates nothing: a network may go after an allocation
    // failed.
    static void releaseArraysOf(const std::vector<Edge*>& sortedEdges) noexcept;
    // Arrays in the longest chain of the interning table: the most
    // comparisons one interning can cost.
    static uint32_t longestChain();

    // Every edge's debug line, each ended by "\n".
    std::ostream& print(std::ostream& out) const;

  private:
    static constexpr Edge* emptyWords[1] = {nullptr};
    // Partners whose pairs an edge remembers; the table finds the others.
    static constexpr std::size_t kRememberedPairs = 8;

    // The table's canonical array.
    static ConstEdgeArray lookUp(ConstEdgeArray array);

    Edge* const* edges;
};

#endif
