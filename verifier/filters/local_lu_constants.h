#ifndef TESSEL_VERIFIER_FILTERS_LOCAL_LU_CONSTANTS_H
#define TESSEL_VERIFIER_FILTERS_LOCAL_LU_CONSTANTS_H

// The lower and upper constants of every clock for the locations a state is
// in (the largest over its processes), with what the delay needs of those
// locations: the invariants' upper bounds per clock, whether some location
// is urgent or committed and whether every invariant is constant upper
// bounds. Successors of one state differ from it and from each other in the
// locations of a process or two, so the arrays follow the states put one
// after another: a process that moved writes the clocks that it alone names
// from its new location's table, and only the clocks that several processes
// name and a changed location names are worked out again.

#include <cstdint>
#include <vector>

#include "dbm/bound.h"
#include "verifier/storage/location_lu_bounds.h"

class Location;
class SymbolicState;
class System;

class LocalLUConstants : public LocationLUBounds {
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
    void follow(const SymbolicState& state) override;
    // Compares the locations first, with little to set up.
    void followAgain(const SymbolicState& state) override;

    // One entry per clock of the state's zone: the lower and upper constants
    // (entry 0: the reference clock's, at least 0), and the invariants' upper
    // bounds (dbm_infinity for none, and for the reference clock).
    const int32_t* lower() const override { return lowerOf.data(); }
    const int32_t* upper() const override { return upperOf.data(); }
    const dbm_bound_t* bounds() const { return boundOf.data(); }
    bool someUrgentOrCommitted() const { return static_cast<uint32_t>(counts) != 0; }
    // Every invariant of the locations is constant upper bounds (bounds()).
    bool invariantsAreBounds() const { return (counts >> 32) == 0; }

  private:
    // What one location gives one clock.
    struct Entry {
        uint32_t clock;
        int32_t lower;
        int32_t upper;
        dbm_bound_t bound;
    };
    // What a location counts towards the flags: 1 for urgent or committed,
    // kOtherInvariant for an invariant that is not constant upper bounds.
    static constexpr uint64_t kOtherInvariant = uint64_t{1} << 32;
    // A clock that one process alone names takes its constants from that
    // process's location and the shared ones only: each location of the
    // process has an entry for every such clock of its process (the shared
    // constants where it adds nothing), so moving writes them over. Clocks
    // that several processes name are worked out again over those processes
    // from their joint entries.
    struct Place {
        uint32_t soleBegin;
        uint32_t soleEnd;
        uint32_t jointBegin;
        uint32_t jointEnd;
        uint64_t counts;
    };

    void startOver(uint32_t n);
    void recompute(uint32_t clock);

    uint32_t processCount = 0;
    uint32_t clockCount = 0;
    // Each location's place, by global index.
    std::vector<Place> places;
    std::vector<Entry> soleEntries;
    std::vector<Entry> jointEntries;
    // The processes with an entry for a clock that several name:
    // owners[ownerStart[c]] up to owners[ownerStart[c + 1]].
    std::vector<uint32_t> owners;
    std::vector<uint32_t> ownerStart;
    std::vector<int32_t> sharedLower;
    std::vector<int32_t> sharedUpper;

    // The location followed in each process (null for none yet), and what
    // they give; the arrays have room for every clock of the table even
    // when the zone has fewer (what lies beyond the zone is never read).
    std::vector<const Location*> followed;
    uint32_t dimension = 0;
    std::vector<int32_t> lowerOf;
    std::vector<int32_t> upperOf;
    std::vector<dbm_bound_t> boundOf;
    // Urgent or committed locations (low half), other invariants (high).
    uint64_t counts = 0;
    // The processes whose location changed, and the clocks that several
    // processes name and whose constants may have changed.
    std::vector<uint32_t> moved;
    std::vector<uint8_t> dirty;
    std::vector<uint32_t> dirtyClocks;
};

#endif
