#ifndef TESSEL_VERIFIER_MODEL_REGION_H
#define TESSEL_VERIFIER_MODEL_REGION_H

// Regions: zones that carry their own dimension. A region of dimension N
// (the clocks, the reference clock 0 included) is N * N + 1 words: word 0
// holds N, the matrix of dbm_bound_t entries follows row by row, entry (i, j)
// bounding x_i - x_j. Operations that change a region keep it closed; an
// empty region is marked the zone library's way (a diagonal entry below
// (<= 0)).
//
// Symbolic states embed their region in their block; free-standing regions
// come from allocate/copy and go back with destroy.

#include <cstdint>
#include <iosfwd>

#include "base/allocator.h"
#include "dbm/bound.h"
#include "dbm/encoded_dbm.h"

namespace region {

inline uint32_t dimension(const int32_t* region) {
    return static_cast<uint32_t>(region[0]);
}
inline dbm_bound_t* matrix(int32_t* region) {
    return region + 1;
}
inline const dbm_bound_t* matrix(const int32_t* region) {
    return region + 1;
}

// N * N + 1; N is the full dimension, never cut to 8 bits.
inline uint32_t sizeInWords(uint32_t n) {
    return n * n + 1;
}

// Writes N into word 0; with `unconstrained`, the matrix becomes every
// valuation with non-negative clocks, otherwise it is left as it is.
void init(int32_t* memory, uint32_t n, bool unconstrained);
int32_t* allocate(uint32_t n, bool unconstrained);
// init on the caller's memory; null memory gives null.
int32_t* initAt(uint32_t n, bool unconstrained, int32_t* memory);
// Frees a region from allocate, copy or relaxedCopy; null is fine.
void destroy(int32_t* region);

int32_t* copy(const int32_t* region);
// A copy whose strict upper bounds are made non-strict where the zone allows.
int32_t* relaxedCopy(const int32_t* region);
// Copies the source's matrix into a destination of the same dimension.
int32_t* assign(int32_t* destination, const int32_t* source);
// Every entry (<= 0): the one valuation where every clock is 0.
void setZero(int32_t* region);

bool isEmpty(const int32_t* region);
// Same dimension and identical entries.
bool equal(const int32_t* a, const int32_t* b);
// 0 different, 1 a contains b, 2 a is inside b, 3 equal.
uint32_t relation(const int32_t* a, const int32_t* b);
// The same against a stored zone; the scratch matrix (N * N entries, or
// null) lets the test decode the block when it must.
uint32_t relationToStored(const int32_t* region, const encoded_dbm_t* block, dbm_bound_t* scratch);

// destination becomes destination and source; false on an empty result, with
// the strict bound 0 at entry (0, 0).
bool intersect(int32_t* destination, const int32_t* source);
// Adds x_i - x_j < c (strict) or <= c; false when the region became empty.
bool constrain(int32_t* region, uint32_t i, uint32_t j, int32_t c, bool strict);

// The region's zone as an encoded block (see dbm_write_encoded).
uint32_t* encode(const int32_t* region, bool minimal, bool allow16,
                 const base_allocator_t& allocator, uint32_t prefix);
// Decodes a block into the matrix of region memory (word 0 is not written);
// returns the block's dimension.
uint32_t decode(int32_t* region, const encoded_dbm_t* block);

// Exchanges clocks a and b.
void swapClocks(int32_t* region, uint32_t a, uint32_t b);

// Chooses a value inside the zone for every clock whose mask byte is set,
// clock by clock from 1, each against the clocks already chosen (mask byte
// 0, values given); chosen clocks get mask byte 0.
void pickValuation(const int32_t* region, float* values, uint8_t* mask);
void pickValuationAll(const int32_t* region, float* values);

// Largest c_i0 - c_ik over the clocks i >= 1 with a finite upper bound;
// 0x3fffffff when no clock has one.
int32_t maxBoundGap(const int32_t* region, uint32_t k);

// Debug texts with the clock names of ClockInfo.
// name(i) "-" name(j) ("<=" | "<") constant
std::ostream& printConstraint(std::ostream& out, uint32_t i, uint32_t j, dbm_bound_t bound);
// Every finite entry, as in "x<=3, y>1, x-y<2".
std::ostream& printConstraints(const int32_t* region, std::ostream& out);
// Every finite entry, each after " and ", as in " and x<=5 and x<y+2".
std::ostream& printConjunction(const int32_t* region, std::ostream& out);
// Each clock's interval, then each pair's difference interval.
std::ostream& printIntervals(const int32_t* region, std::ostream& out);

}  // namespace region

#endif
