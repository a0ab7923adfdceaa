#ifndef TESSEL_VERIFIER_STORAGE_STATE_HASH_H
#define TESSEL_VERIFIER_STORAGE_STATE_HASH_H

// The hashes of symbolic states that decide bucket positions, and with them
// iteration orders. Locations enter as their global indices, never as
// addresses, so a search visits the same states in the same order on every
// run.

#include <cstdint>

class SymbolicState;

// The global location index of each process's location into words.
void stateLocationWords(const SymbolicState& state, uint32_t* words);

// The hash of the discrete part: the location words (seed 0), then the
// ordinary variables. Meta variables and the zone are not hashed.
uint32_t discreteHash(const SymbolicState& state, const uint32_t* locationWords);

// The discrete hash continued over the zone's bounds: the hash whose bit the
// bit-state lists set.
uint32_t bitStateHash(const SymbolicState& state);

#endif
