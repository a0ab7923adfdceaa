#ifndef TESSEL_VERIFIER_STORAGE_BIT_TABLE_H
#define TESSEL_VERIFIER_STORAGE_BIT_TABLE_H

// The bit array of the bit-state lists: bit b is bit b mod 32 of word b / 32.
// The array is allocated (all clear) on demand, once per size, and cleared
// in place; a new size drops it. A size of 0 is refused: the count stays
// usable whatever the configuration sends.

#include <cstdint>
#include <memory>

class BitTable {
  public:
    static constexpr uint32_t kDefaultBits = 0x10000;

    explicit BitTable(uint32_t bits = kDefaultBits) : bits(bits) {}

    uint32_t bitCount() const { return bits; }
    bool allocated() const { return words != nullptr; }
    // A different positive count drops the array.
    void resize(uint32_t count);
    // Allocates the array, all clear, unless it exists.
    void allocate();
    // Clears every bit of an existing array.
    void clear();

    // The bit of a hash value.
    uint32_t indexOf(uint32_t hash) const { return hash % bits; }
    // Both allocate the array when it is missing.
    bool test(uint32_t index);
    void set(uint32_t index);

  private:
    uint32_t wordCount() const { return (bits + 31) / 32; }

    uint32_t bits;
    std::unique_ptr<uint32_t[]> words;
};

#endif
