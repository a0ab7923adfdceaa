#include "base/word_array.h"

#include <cstddef>
#include <utility>

namespace {

// Sorts the inclusive range [first, last] of p. Signed indices because the
// right cursor may step to just before the range.
void sortRange(uint32_t* p, std::ptrdiff_t first, std::ptrdiff_t last) {
    // The smaller part recurses and the larger one loops, so the recursion
    // is never deeper than the logarithm of the length, whatever the order
    // of the words.
    while (last - first > 1) {
        const uint32_t pivot = p[first + (last - first) / 2];
        std::ptrdiff_t i = first;
        std::ptrdiff_t j = last;
        do {
            while (p[i] < pivot) ++i;
            while (p[j] > pivot) --j;
            if (i <= j) {
                std::swap(p[i], p[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - first < last - i) {
            if (first < j) sortRange(p, first, j);
            if (i >= last) return;
            first = i;
        } else {
            if (i < last) sortRange(p, i, last);
            if (first >= j) return;
            last = j;
        }
    }
    if (last - first == 1 && p[first] > p[last]) std::swap(p[first], p[last]);
}

}  // namespace

void base_sort_words(uint32_t* p, uint32_t n) {
    if (n <= 1) return;
    sortRange(p, 0, static_cast<std::ptrdiff_t>(n) - 1);
}
