#ifndef TESSEL_DBM_LANES_H
#define TESSEL_DBM_LANES_H

// Four bounds in one vector register (portable vector extension) for the
// row loops of the zone operations; sums are formed in wrapping arithmetic.

#include <cstdint>
#include <cstring>

#include "dbm/bound.h"

namespace dbm_detail {

typedef int32_t Lanes __attribute__((vector_size(16)));
typedef uint32_t LaneWords __attribute__((vector_size(16)));
typedef int16_t Lanes16 __attribute__((vector_size(16)));
typedef uint16_t LaneWords16 __attribute__((vector_size(16)));

inline Lanes load_lanes(const int32_t* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store_lanes(int32_t* p, Lanes v) {
    std::memcpy(p, &v, sizeof v);
}

inline Lanes16 load_lanes16(const int16_t* p) {
    Lanes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store_lanes16(int16_t* p, Lanes16 v) {
    std::memcpy(p, &v, sizeof v);
}

// Whether some lane is non-zero.
inline bool any_lane(Lanes v) {
    uint64_t halves[2];
    std::memcpy(halves, &v, sizeof v);
    return (halves[0] | halves[1]) != 0;
}

// dbm_bound_add_finite on four pairs at once.
inline Lanes add_finite_lanes(Lanes a, Lanes b) {
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneWords>(a) + reinterpret_cast<LaneWords>(b) -
                                   reinterpret_cast<LaneWords>((a | b) & 1));
}

// The same on eight pairs of 16-bit bounds, in wrapping arithmetic.
inline Lanes16 add_finite_lanes16(Lanes16 a, Lanes16 b) {
    return reinterpret_cast<Lanes16>(reinterpret_cast<LaneWords16>(a) +
                                     reinterpret_cast<LaneWords16>(b) -
                                     reinterpret_cast<LaneWords16>((a | b) & 1));
}

}  // namespace dbm_detail

#endif
