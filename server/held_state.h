#pragma once

#include "verifier/model/symbolic_state.h"

// Gives a state back to its System however the scope that holds it ends.
struct HeldState {
    explicit HeldState(SymbolicState* state) : state(state) {}
    ~HeldState() { SymbolicState::release(state); }
    HeldState(const HeldState&) = delete;
    HeldState& operator=(const HeldState&) = delete;

    SymbolicState* state;
};
