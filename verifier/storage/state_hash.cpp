/*
 * Hashes a state in stages, each result seeding the next base_hash_words call: location words,
 * then variables, then zone bounds. Changing that order changes the hashes.
 */
#include "verifier/storage/state_hash.h"

#include <memory>

#include "base/hash.h"
#include "verifier/model/location.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"

// The caller provides room for processCount words.
void stateLocationWords(const SymbolicState& state, uint32_t* words) {
    Location* const* locations = state.locations();
    for (uint32_t p = 0; p < state.processCount; ++p) {
        words[p] = static_cast<uint32_t>(locations[p]->globalIndex);
    }
}

uint32_t discreteHash(const SymbolicState& state, const uint32_t* locationWords) {
    const uint32_t h = base_hash_words(locationWords, state.processCount, 0);
    return base_hash_words(state.getVariables(), state.variables->size(), h);
}

uint32_t bitStateHash(const SymbolicState& state) {
    // Networks of the usual size hash from the stack.
    constexpr uint32_t kInline = 256;
    uint32_t inlineWords[kInline];
    std::unique_ptr<uint32_t[]> heapWords;
    uint32_t* words = inlineWords;
    // 256 processes still fit the stack buffer; 257 take a heap block, which heapWords frees on
    // return.
    if (state.processCount > kInline) {
        heapWords.reset(new uint32_t[state.processCount]);
        words = heapWords.get();
    }
    stateLocationWords(state, words);
    // The zone is a square matrix, so dimension 3 hashes 9 bounds.
    const uint32_t n = region::dimension(state.zone);
    return base_hash_words(region::matrix(state.zone), n * n, discreteHash(state, words));
}
