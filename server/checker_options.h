#pragma once

#include <cstdint>

// The search settings every model checker copies when it is built.
struct CheckerOptions {
    // Passed-list representation: 0 DBM, 1 compact data structure,
    // 2 under-approximation (bit-state hashing), 3 over-approximation.
    int32_t representation = 1;
    // Search order: 0 breadth first, 1 depth first, 2 random depth first.
    int32_t order = 0;
    // Diagnostic trace: 0 none, 1 some, 2 shortest, 3 fastest.
    int32_t trace = 0;
    // State-space reduction: 0 none, 1 conservative, 2 aggressive.
    int32_t reduction = 1;
    // Size handed to the bit-state lists.
    int32_t passedSize = 134217728;
    // No option sets this word.
    int32_t spare = 0;
    // Byte 1: reuse; byte 2: verbose; bytes 0 and 3 carry nothing.
    int32_t flags = 0;
    // 0 automatic, 1 difference, 2 local, 3 lower/upper local, 4 none.
    int32_t normalisationKind = 0;

    // Whether the search takes its waiting states first in, first out. A
    // search for a trace of least length or least time keeps a state that a
    // stored one covers only at a higher cost, so it explores a state again
    // whenever a cheaper path to it turns up. Breadth first meets every state
    // first on a path of fewest transitions, its least length, and elapsed
    // time mostly grows with the transitions; depth first meets states on
    // long paths first and explores them again for every shorter path found
    // after, often tens to hundreds of times over. So these searches go
    // breadth first whatever the order; random order still shuffles the
    // successors of each state.
    bool breadthFirst() const { return order == 0 || trace == 2 || trace == 3; }

    bool reuse() const { return flagByte(1) != 0; }
    void setReuse(bool on) { setFlagByte(1, on ? 1 : 0); }
    bool verbose() const { return flagByte(2) != 0; }
    void setVerbose(bool on) { setFlagByte(2, on ? 1 : 0); }

    friend bool operator==(const CheckerOptions&, const CheckerOptions&) = default;

  private:
    uint32_t flagByte(int byte) const {
        return (static_cast<uint32_t>(flags) >> (8 * byte)) & 0xffu;
    }
    void setFlagByte(int byte, uint32_t value) {
        uint32_t word = static_cast<uint32_t>(flags);
        word = (word & ~(0xffu << (8 * byte))) | (value << (8 * byte));
        flags = static_cast<int32_t>(word);
    }
};
