#ifndef TESSEL_CDD_LEVEL_H
#define TESSEL_CDD_LEVEL_H

// The levels of the package's diagrams, numbered in creation order: one
// clock-difference level for every pair of clocks (i, j) with i > j, and any
// number of boolean levels. A node's children lie on greater level numbers,
// so smaller numbers are nearer the root. Clock 0, the reference clock, has
// no level of its own: with clocks added from none the levels are (1,0),
// (2,0), (2,1), (3,0), (3,1), (3,2), ...

#include <cstdint>

constexpr int32_t cdd_level_clock_difference = 0;
constexpr int32_t cdd_level_boolean = 1;

// Boolean levels leave i, j and pair unset.
struct cdd_level_t {
    int32_t type;
    int32_t i;
    int32_t j;
    int32_t pair;  // j + i(i - 1)/2
};

// Adds n clocks; returns the new clock count, or -1 (reported) when the level
// numbers would run out.
int cdd_add_clocks(int n);

// Whether n more clocks fit the level numbers: a caller that has an answer of
// its own for a model with too many clocks asks first, and the package then
// reports nothing.
bool cdd_clocks_fit(int n);

// The largest number of clocks, the reference clock included, that a package
// without boolean levels holds.
int cdd_max_clocks();

// Appends n boolean levels; returns the number of the first, or -1
// (reported) when the level numbers would run out.
int cdd_add_bool_levels(int n);

// The entry of a level; the pointer stays valid until levels are added.
cdd_level_t* cdd_get_level(int level);
int cdd_level_count();
int cdd_clock_count();

// The level of the pair of clocks i != j, in either order.
uint32_t cdd_pair_level(uint32_t i, uint32_t j);

// Sets mask[level] = 1 for the level of every pair of `clock` with another
// clock of the package.
void cdd_clock_levels(uint32_t* mask, uint32_t clock);

#endif
