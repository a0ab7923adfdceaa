#ifndef TESSEL_VERIFIER_STORAGE_CHAIN_ORDER_H
#define TESSEL_VERIFIER_STORAGE_CHAIN_ORDER_H

// The order of a chained table of entries (verifier/model/hash_table.h),
// kept without the table: which entry of a bucket comes first, and which
// bucket a hash falls into. A state set that finds its entries another way
// still enumerates them, and decides between entries, in the order that
// table would give, so the search goes the same way.
//
// The table links every entry at the head of its chain, and reverses every
// chain when it grows (each bucket splits in two, the entries in reverse
// order) or when a sweep takes each chain out and links the survivors back
// one by one. So the order within a bucket follows from a position per entry:
// while the newest entries come first, a joining entry takes a position above
// every other and positions fall along a chain; once the chains are reversed,
// a joining entry takes a position below every other and positions rise
// along a chain.

#include <cstdint>

class ChainOrder {
  public:
    // The table's start: 2^bits buckets, growing at two entries per bucket.
    explicit ChainOrder(uint32_t bits = 12)
        : bucketCount(uint32_t{1} << bits), capacity(2 * bucketCount), shift(32 - bits) {}

    // An entry joins the table: its position, at the head of its chain. The
    // table then grows when it is due. Call renumberingDue first.
    uint32_t join() {
        const uint32_t position = newestFirst ? ++top : --bottom;
        if (++count > capacity) {
            bucketCount *= 2;
            capacity = 2 * bucketCount;
            --shift;
            newestFirst = !newestFirst;
        }
        return position;
    }
    void leave() { --count; }
    // Every chain reversed, as a sweep leaves them.
    void reverse() { newestFirst = !newestFirst; }

    // Positions are about to run out: the caller gives every entry in the
    // table a new one through restart and at, keeping their order.
    bool renumberingDue() const { return top == UINT32_MAX || bottom == 0; }
    // New positions for `entries` entries in chain order: at(k) is the k-th.
    void restart(uint32_t entries) {
        bottom = kMiddle - entries / 2 - 1;
        top = bottom + entries + 1;
    }
    uint32_t at(uint32_t k) const { return newestFirst ? top - 1 - k : bottom + 1 + k; }

    // Whether the entry at position a comes before the one at b in a chain.
    bool before(uint32_t a, uint32_t b) const { return newestFirst ? a > b : a < b; }
    uint32_t bucketOf(uint32_t hash) const {
        return static_cast<uint32_t>(uint64_t{hash} >> shift);
    }
    uint32_t size() const { return count; }
    uint32_t buckets() const { return bucketCount; }

  private:
    static constexpr uint32_t kMiddle = uint32_t{1} << 31;

    uint32_t bucketCount;
    uint32_t capacity;
    uint32_t shift;
    uint32_t count = 0;
    bool newestFirst = true;
    uint32_t top = kMiddle;
    uint32_t bottom = kMiddle;
};

#endif
