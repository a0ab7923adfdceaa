#ifndef TESSEL_DBM_SCRATCH_H
#define TESSEL_DBM_SCRATCH_H

// Scratch memory for one call of a zone operation. Zones of the sizes a model
// really has fit in the inline part, which lives on the caller's stack, so the
// hot operations touch no heap; only matrices far beyond those sizes fall back
// to the heap instead of overflowing the stack.

#include <cstdint>
#include <memory>

namespace dbm_detail {

template <typename T, uint32_t InlineCount>
class ScratchArray {
  public:
    explicit ScratchArray(uint32_t count) {
        if (count > InlineCount) {
            heap_.reset(new T[count]);
            data_ = heap_.get();
        }
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    T* get() { return data_; }
    T& operator[](uint32_t k) { return data_[k]; }

  private:
    T inline_[InlineCount];
    T* data_ = inline_;
    std::unique_ptr<T[]> heap_;
};

// Touched-clock bit string: (n + 31) / 32 words; inline up to 256 clocks.
using TouchedBits = ScratchArray<uint32_t, 8>;

inline uint32_t touched_words(uint32_t n) {
    return (n + 31) / 32;
}

inline void mark_clock(uint32_t* bits, uint32_t k) {
    bits[k >> 5] |= 1u << (k & 31);
}

}  // namespace dbm_detail

#endif
