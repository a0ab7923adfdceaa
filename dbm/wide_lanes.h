#ifndef TESSEL_DBM_WIDE_LANES_H
#define TESSEL_DBM_WIDE_LANES_H

// Row loops written once for any number of 32-bit lanes: the four of
// dbm/lanes.h, which every x86-64 processor has, or eight in one 256-bit
// register, or two for rows shorter than four entries, so that those need
// no loop of their own. Code on eight lanes is compiled for the
// processors that have them and chosen at run time (dbm/lane_choice.h); the
// helpers here are always inlined so that they take on the target of the
// loop using them.

#include <cstdint>
#include <cstring>

#include "dbm/lanes.h"

// Every function taking or giving eight lanes is inlined into code compiled
// for them, so no such value crosses a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dbm_detail {

typedef int32_t Lanes8 __attribute__((vector_size(32)));
typedef uint32_t LaneWords8 __attribute__((vector_size(32)));
typedef int32_t Lanes2 __attribute__((vector_size(8)));
typedef uint32_t LaneWords2 __attribute__((vector_size(8)));

template <typename V>
struct LaneTraits;

template <>
struct LaneTraits<Lanes2> {
    using Words = LaneWords2;
    static constexpr uint32_t width = 2;
};

template <>
struct LaneTraits<Lanes> {
    using Words = LaneWords;
    static constexpr uint32_t width = 4;
};

template <>
struct LaneTraits<Lanes8> {
    using Words = LaneWords8;
    static constexpr uint32_t width = 8;
};

template <typename V>
[[gnu::always_inline]] inline V load_wide(const int32_t* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
[[gnu::always_inline]] inline void store_wide(int32_t* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

template <typename V>
[[gnu::always_inline]] inline V splat(int32_t x) {
    return V{} + x;
}

// 0, 1, 2, ... in the lanes.
template <typename V>
[[gnu::always_inline]] inline V lane_numbers() {
    V v{};
    for (uint32_t k = 0; k < LaneTraits<V>::width; ++k) v[k] = static_cast<int32_t>(k);
    return v;
}

template <typename V>
[[gnu::always_inline]] inline bool any_wide(V v) {
    uint64_t words[sizeof(V) / 8];
    std::memcpy(words, &v, sizeof v);
    uint64_t all = 0;
    for (uint64_t w : words) all |= w;
    return all != 0;
}

// dbm_bound_add_finite on every lane.
template <typename V>
[[gnu::always_inline]] inline V add_finite_wide(V a, V b) {
    using Words = typename LaneTraits<V>::Words;
    return reinterpret_cast<V>(reinterpret_cast<Words>(a) + reinterpret_cast<Words>(b) -
                               reinterpret_cast<Words>((a | b) & 1));
}

// The smallest lane.
template <typename V>
[[gnu::always_inline]] inline int32_t min_lane(V v) {
    int32_t best = v[0];
    for (uint32_t k = 1; k < LaneTraits<V>::width; ++k) best = v[k] < best ? v[k] : best;
    return best;
}

// Calls step(j) on the groups of lanes that cover n >= width entries; a
// last group that does not fill the lanes overlaps the one before, so the
// step must give the same result when applied twice.
template <typename V, typename Step>
[[gnu::always_inline]] inline void for_each_group(uint32_t n, Step&& step) {
    constexpr uint32_t width = LaneTraits<V>::width;
    uint32_t j = 0;
    for (; j + width <= n; j += width) step(j);
    if (j < n) step(n - width);
}

// for_each_group for a step in two halves: read(j) loads a group's inputs
// and returns what computes and writes the group. A last group that
// overlaps the one before is read before that one is written: a read that
// takes part of its bytes from a write still on its way to memory waits for
// it, and a row loop would wait so once a row. The halves must only work on
// single entries, so that the overlap gets the same values from both.
template <typename V, typename Read>
[[gnu::always_inline]] inline void for_each_group_read_first(uint32_t n, Read&& read) {
    constexpr uint32_t width = LaneTraits<V>::width;
    if (n % width == 0) {
        for (uint32_t j = 0; j < n; j += width) read(j)();
        return;
    }
    uint32_t j = 0;
    for (; j + 2 * width <= n; j += width) read(j)();
    auto last = read(j);
    auto tail = read(n - width);
    last();
    tail();
}

}  // namespace dbm_detail

#pragma GCC diagnostic pop

#endif
