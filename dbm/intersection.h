#ifndef TESSEL_DBM_INTERSECTION_H
#define TESSEL_DBM_INTERSECTION_H

// Intersections of closed zones of the same dimension. An empty result is
// reported by false with dbm_empty_mark at (0, 0) of dst.

#include <cstdint>

#include "dbm/bound.h"

// dst becomes dst intersected with src, closed. A src marked empty empties dst.
bool dbm_intersect(dbm_bound_t* dst, const dbm_bound_t* src, uint32_t n);

// dst becomes the intersection of the closures of a and b (every strict bound
// made non-strict), closed. dst may be a or b.
bool dbm_intersect_relaxed(dbm_bound_t* dst, const dbm_bound_t* a, const dbm_bound_t* b,
                           uint32_t n);

// Whether the zones share a valuation: false when a bound of one contradicts
// the opposite bound of the other, exact for closed non-empty zones.
bool dbm_intersects(const dbm_bound_t* a, const dbm_bound_t* b, uint32_t n);

#endif
