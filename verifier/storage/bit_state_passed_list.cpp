/*
 * Drops successors whose hash bit is already set and hands the others to next. put only tests; add
 * is what sets the bit.
 */
#include "verifier/storage/bit_state_passed_list.h"

#include "pipeline/property_keys.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/storage/state_hash.h"

bool BitStatePassedList::put(SuccessorPair* item) {
    if (bits.test(bits.indexOf(bitStateHash(*item->first)))) {
        // A dropped successor goes no further, so its state is released here.
        SymbolicState::release(item->first);
        return false;
    }
    next->put(item);
    return true;
}

void BitStatePassedList::add(SymbolicState* state) {
    bits.set(bits.indexOf(bitStateHash(*state)));
}

void BitStatePassedList::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_PASSEDSIZE && value != nullptr)
        bits.resize(*static_cast<const uint32_t*>(value));
}
