#ifndef TESSEL_VERIFIER_MODEL_INT_VECTOR_H
#define TESSEL_VERIFIER_MODEL_INT_VECTOR_H

// The layout of the two value vectors of a state: a count word followed by
// that many signed 32-bit values, in the order of a VariableInfo table.

#include <cstdint>
#include <iosfwd>

#include "base/word_array.h"
#include "verifier/model/variable_info.h"

struct IntVector {
    int32_t count;

    static uint32_t sizeInWords(uint32_t n) { return n + 1; }
    // Writes the count into caller-supplied memory.
    static IntVector* initAt(int32_t* memory, uint32_t n) {
        auto* vector = reinterpret_cast<IntVector*>(memory);
        vector->count = static_cast<int32_t>(n);
        return vector;
    }

    int32_t* values() { return &count + 1; }
    const int32_t* values() const { return &count + 1; }
    uint32_t size() const { return static_cast<uint32_t>(count); }

    void setCount(uint32_t n) { count = static_cast<int32_t>(n); }
    // Copies the other vector's values; the count is this one's.
    void assign(const IntVector& other) { base_copy_words(values(), other.values(), size()); }
    // Equal values over this vector's count.
    bool equal(const IntVector& other) const {
        return base_words_equal(values(), other.values(), size());
    }
    // Each entry's initial value at the entry's index.
    void fillInitial(const VariableInfo& table) {
        for (const VariableEntry& entry : table) values()[entry.index] = entry.initial;
    }

    // name separator value
    std::ostream& printEntry(std::ostream& out, const VariableEntry& entry,
                             const char* separator) const;
    // name "=" value " " for every entry of the table.
    std::ostream& print(std::ostream& out, const VariableInfo& table) const;
};

#endif
