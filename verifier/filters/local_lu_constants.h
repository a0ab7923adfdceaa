#ifndef TESSEL_VERIFIER_FILTERS_LOCAL_LU_CONSTANTS_H
#define TESSEL_VERIFIER_FILTERS_LOCAL_LU_CONSTANTS_H

// The lower and upper constants of every clock for the locations a state is
// in (the largest over its processes), with what the delay needs of those
// locations: the invariants' upper bounds per clock, whether some location
// is urgent or committed and whether every invariant is constant upper
// bounds. Successors of one state differ from it and from each other in the
// locations of a process or two, so the arrays follow the states put one
// after another: only the clocks that a changed location names are worked
// out again, over the processes that ever name them.

#include <cstdint>
#include <vector>

#include "dbm/bound.h"

class Location;
class SymbolicState;
class System;

class LocalLUConstants {
  public:
    struct Triple {
        uint32_t clock;
        int32_t lower;
        int32_t upper;
    };
    using TripleList = std::vector<Triple>;

    // `lists` holds the triples of every location by global index, each
    // including `shared` (what every location has); clocks from
    // `clockCount` on are left out. Follows no state yet.
    void build(const System& system, const std::vector<TripleList>& lists, const TripleList& shared,
               uint32_t clockCount);
    // Brings everything below up to the locations of the state (of the
    // System built for).
    void follow(const SymbolicState& state);

    // One entry per clock of the state's zone: the lower and upper constants
    // (entry 0: the reference clock's, at least 0), and the invariants' upper
    // bounds (dbm_infinity for none, and for the reference clock).
    const int32_t* lower() const { return lowerOf.data(); }
    const int32_t* upper() const { return upperOf.data(); }
    const dbm_bound_t* bounds() const { return boundOf.data(); }
    bool someUrgentOrCommitted() const { return urgentOrCommitted != 0; }
    // Every invariant of the locations is constant upper bounds (bounds()).
    bool invariantsAreBounds() const { return otherInvariants == 0; }

  private:
    // What one location adds to the shared constants for one clock.
    struct Entry {
        uint32_t clock;
        int32_t lower;
        int32_t upper;
        dbm_bound_t bound;
    };
    static constexpr uint8_t kUrgentOrCommitted = 1;
    static constexpr uint8_t kOtherInvariant = 2;

    void startOver(uint32_t n);
    void mark(uint32_t clock);
    void recompute(uint32_t clock);

    uint32_t processCount = 0;
    uint32_t clockCount = 0;
    // Location g's entries are entries[entryStart[g]] up to
    // entries[entryStart[g + 1]].
    std::vector<Entry> entries;
    std::vector<uint32_t> entryStart;
    std::vector<uint8_t> flags;
    // The processes with an entry for clock c in some location:
    // owners[ownerStart[c]] up to owners[ownerStart[c + 1]].
    std::vector<uint32_t> owners;
    std::vector<uint32_t> ownerStart;
    std::vector<int32_t> sharedLower;
    std::vector<int32_t> sharedUpper;

    // The location followed in each process (null for none yet), and what
    // they give.
    std::vector<const Location*> followed;
    uint32_t dimension = 0;
    std::vector<int32_t> lowerOf;
    std::vector<int32_t> upperOf;
    std::vector<dbm_bound_t> boundOf;
    uint32_t urgentOrCommitted = 0;
    uint32_t otherInvariants = 0;
    std::vector<uint8_t> dirty;
    std::vector<uint32_t> dirtyClocks;
};

#endif
