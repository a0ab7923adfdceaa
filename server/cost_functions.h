#pragma once

#include <cstdint>

class SymbolicState;

// Costs of states for the searches of shortest and fastest traces.

// The transitions taken to reach the state: the hidden meta variable
// "#depth".
int32_t depthCost(const SymbolicState* state);

// The least time elapsed since the initial state: the lower bound of the
// hidden clock "#tau".
int32_t elapsedTimeCost(const SymbolicState* state);

// The most time elapsed: the upper bound of "#tau". Belongs with the slowest
// trace, which no search offers.
int32_t latestTimeCost(const SymbolicState* state);
