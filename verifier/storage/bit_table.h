#ifndef TESSEL_VERIFIER_STORAGE_BIT_TABLE_H
#define TESSEL_VERIFIER_STORAGE_BIT_TABLE_H

// The bit array of the bit-state lists: bit b is bit b mod 32 of word b / 32.
// The array is allocated (all clear) on demand; clearing it or giving it a
// new size drops it. The model checker asks for 2^27 bits (16 MiB) and a
// small search touches few of its pages, so the array is an anonymous
// mapping, whose zero pages the system provides on first touch, and is never
// cleared word by word. When the system refuses the address space, the array
// comes from the heap instead, whose free memory (a search that ran out of
// memory leaves much of it) may still hold it. A size of 0 is refused: the
// count stays usable whatever the configuration sends.

#include <cstddef>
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
    // Clears every bit: the array is dropped and comes back clear on demand.
    void clear();

    // The bit of a hash value.
    uint32_t indexOf(uint32_t hash) const { return hash % bits; }
    // Both allocate the array when it is missing.
    bool test(uint32_t index);
    void set(uint32_t index);

  private:
    // In 64 bits: a count near 2^32 must not wrap to an empty array.
    std::size_t wordCount() const { return (std::size_t{bits} + 31) / 32; }

    // Unmaps a mapping, frees a heap block (bytes 0).
    struct Unmap {
        std::size_t bytes;
        void operator()(uint32_t* block) const;
    };

    uint32_t bits;
    std::unique_ptr<uint32_t[], Unmap> words;
};

#endif
