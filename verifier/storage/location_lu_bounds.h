#ifndef TESSEL_VERIFIER_STORAGE_LOCATION_LU_BOUNDS_H
#define TESSEL_VERIFIER_STORAGE_LOCATION_LU_BOUNDS_H

// The lower and upper constants of every clock for the locations a state is
// in: what a state set needs to cover a state by simulation (dbm/simulation.h)
// rather than by inclusion. A negative constant is none.

#include <cstdint>

class SymbolicState;

class LocationLUBounds {
  public:
    virtual ~LocationLUBounds() = default;

    // Brings lower() and upper() to the state's locations.
    virtual void follow(const SymbolicState& state) = 0;
    // follow for a state whose locations are most likely those followed
    // last (a state that a filter before has just followed): the same, but
    // cheaper then.
    virtual void followAgain(const SymbolicState& state) { follow(state); }
    // One entry per clock of the state's zone.
    virtual const int32_t* lower() const = 0;
    virtual const int32_t* upper() const = 0;

    // Whether the search covers by simulation for its speed alone, and
    // would answer the same covering by inclusion (the fastest trace's
    // search, whose states differ mostly in a clock no guard reads): a
    // state set may then cover by inclusion where simulation proves no
    // more, as inclusion costs less on a stored zone.
    bool optional() const { return optionalCover; }
    void setOptional(bool optional) { optionalCover = optional; }

  private:
    bool optionalCover = false;
};

#endif
