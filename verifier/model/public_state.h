#ifndef TESSEL_VERIFIER_MODEL_PUBLIC_STATE_H
#define TESSEL_VERIFIER_MODEL_PUBLIC_STATE_H

// What compiled expressions, state formulas and edges see of a state: its
// variable vectors, its zone (only through constraints and clock
// assignments) and its locations. Besides the real symbolic state, recorders
// implement it to watch what a transition would do without doing it.

#include <cstdint>

class Location;
class SymbolicState;

class PublicState {
  public:
    virtual ~PublicState() = default;

    // The ordinary variables' values, by their index in the variable table;
    // writable.
    virtual int32_t* getVariables() = 0;
    // The meta variables' values, by their index in the meta-variable table.
    virtual int32_t* getMetaVariables() = 0;
    // Restricts the zone by `count` consecutive triples (i, j, bound): x_i - x_j
    // bounded by the encoded bound, applied in order. A count of 0 changes
    // nothing. Returns whether the zone is still non-empty.
    virtual bool constrain(const int32_t* triples, uint32_t count) = 0;
    // Sets clock `clock` to `value`.
    virtual void assignClock(int32_t clock, int32_t value) = 0;
    // Current location of process `process`.
    virtual Location* getLocation(int32_t process) = 0;
    // The symbolic state underneath, or null when there is none.
    virtual SymbolicState* getSymbolicState() = 0;
    // Trace-store entry of the step that produced the state, -1 when none.
    virtual int32_t getTraceId() = 0;
};

#endif
