/*
 * Keeps a zone and its dimension in one flat array and passes its matrix on to the zone library.
 * The dimension is read from word 0, and matrix() steps past it before a library call. Column 0
 * holds the clocks' upper bounds and row 0 their negated lower bounds, which pickValuation,
 * maxBoundGap and the printers build on. Calls on two regions take the dimension from one
 * argument, so both must agree; equal alone compares the two.
 */
#include "verifier/model/region.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>

#include "base/word_array.h"
#include "dbm/constrain.h"
#include "dbm/encoded_reader.h"
#include "dbm/encoded_relation.h"
#include "dbm/encoded_writer.h"
#include "dbm/intersection.h"
#include "dbm/properties.h"
#include "dbm/relation.h"
#include "dbm/relaxation.h"
#include "dbm/unconstrained.h"
#include "verifier/model/bug.h"
#include "verifier/model/clock_info.h"

namespace region {

namespace {

constexpr int32_t kInfiniteConstant = dbm_bound_constant(dbm_infinity);

// Copies the matrix only. Word 0 of the destination is left alone, so its dimension must already
// be set and its matrix must have room for n * n entries.
void copyEntries(int32_t* destination, const int32_t* source, uint32_t n) {
    const uint32_t words = n * n;
    if (words < base_block_copy_threshold) {
        base_copy_words(destination + 1, source + 1, words);
    } else {
        std::memcpy(destination + 1, source + 1, sizeof(int32_t) * words);
    }
}

// Turns a value above dbm_relation_equal into a Bug, so that callers can rely on the range 0 to 3.
uint32_t checkedRelation(dbm_relation_t relation) {
    if (relation > dbm_relation_equal) throw Bug("This should be unreachable");
    return relation;
}

const char* upperSign(dbm_bound_t bound) {
    return dbm_bound_is_strict(bound) ? "<" : "<=";
}
// A lower bound is stored as an upper bound on the negated difference, so the sign turns round
// while strictness stays: x_0 - x_i < -2 reads as x_i > 2.
const char* lowerSign(dbm_bound_t bound) {
    return dbm_bound_is_strict(bound) ? ">" : ">=";
}

// Signed constant, "inf" for the constant of no bound.
void printLimit(std::ostream& out, int64_t constant) {
    if (constant == kInfiniteConstant) {
        out << "inf";
    } else if (constant == -kInfiniteConstant) {
        out << "-inf";
    } else {
        out << constant;
    }
}

}  // namespace

void init(int32_t* memory, uint32_t n, bool unconstrained) {
    memory[0] = static_cast<int32_t>(n);
    if (unconstrained) dbm_init_unconstrained(matrix(memory), n);
}

// With unconstrained false the entries stay uninitialised, so the caller must fill the matrix
// before reading it, as copy does.
int32_t* allocate(uint32_t n, bool unconstrained) {
    auto* memory = new int32_t[sizeInWords(n)];
    init(memory, n, unconstrained);
    return memory;
}

int32_t* initAt(uint32_t n, bool unconstrained, int32_t* memory) {
    if (memory != nullptr) init(memory, n, unconstrained);
    return memory;
}

void destroy(int32_t* region) {
    delete[] region;
}

int32_t* copy(const int32_t* region) {
    const uint32_t n = dimension(region);
    int32_t* result = allocate(n, false);
    copyEntries(result, region, n);
    return result;
}

int32_t* relaxedCopy(const int32_t* region) {
    int32_t* result = copy(region);
    dbm_relax_column(matrix(result), dimension(result), 0);
    return result;
}

int32_t* assign(int32_t* destination, const int32_t* source) {
    copyEntries(destination, source, dimension(source));
    return destination;
}

void setZero(int32_t* region) {
    const uint32_t n = dimension(region);
    // With each difference at most 0 in both directions, all clocks equal the reference clock.
    base_fill_words(matrix(region), n * n, dbm_le_zero);
}

bool isEmpty(const int32_t* region) {
    return dbm_is_empty(matrix(region), dimension(region));
}

bool equal(const int32_t* a, const int32_t* b) {
    const uint32_t n = dimension(a);
    return n == dimension(b) && base_words_equal(matrix(a), matrix(b), n * n);
}

uint32_t relation(const int32_t* a, const int32_t* b) {
    return checkedRelation(dbm_relation(matrix(a), matrix(b), dimension(a)));
}

uint32_t relationToStored(const int32_t* region, const encoded_dbm_t* block, dbm_bound_t* scratch) {
    return checkedRelation(dbm_relation_encoded(matrix(region), dimension(region), block, scratch));
}

bool intersect(int32_t* destination, const int32_t* source) {
    if (dbm_intersect(matrix(destination), matrix(source), dimension(destination))) return true;
    // Marks the empty result at a fixed place whatever the library left in the matrix, so that a
    // diagonal entry below (<= 0) is sure to be there.
    matrix(destination)[0] = dbm_lt_zero;
    return false;
}

bool constrain(int32_t* region, uint32_t i, uint32_t j, int32_t c, bool strict) {
    return dbm_constrain(matrix(region), dimension(region), i, j, dbm_bound(c, strict));
}

uint32_t* encode(const int32_t* region, bool minimal, bool allow16,
                 const base_allocator_t& allocator, uint32_t prefix) {
    return dbm_write_encoded(matrix(region), dimension(region), minimal, allow16, allocator,
                             prefix);
}

uint32_t decode(int32_t* region, const encoded_dbm_t* block) {
    return dbm_read_encoded(matrix(region), block);
}

void swapClocks(int32_t* region, uint32_t a, uint32_t b) {
    const uint32_t n = dimension(region);
    dbm_bound_t* m = matrix(region);
    // The first pass exchanges columns a and b, the second rows a and b. Both are needed for entry
    // (a, b) to end up with the old (b, a) and for diagonal entries to stay on the diagonal.
    for (uint32_t row = 0; row < n; ++row) std::swap(m[row * n + a], m[row * n + b]);
    for (uint32_t column = 0; column < n; ++column) std::swap(m[a * n + column], m[b * n + column]);
}

void pickValuation(const int32_t* region, float* values, uint8_t* mask) {
    const uint32_t n = dimension(region);
    const dbm_bound_t* m = matrix(region);
    for (uint32_t i = 1; i < n; ++i) {
        if (mask[i] == 0) continue;
        // Row 0 bounds x_0 - x_i by c, so the lower limit of x_i is -c; column 0 gives the upper
        // limit directly.
        double low = -dbm_bound_constant(m[i]);
        bool lowStrict = dbm_bound_is_strict(m[i]);
        float high = static_cast<float>(dbm_bound_constant(m[i * n]));
        bool highStrict = dbm_bound_is_strict(m[i * n]);
        for (uint32_t j = 1; j < n; ++j) {
            // A clock not yet chosen sets no limit here. Its effect on x_i is already in the
            // bounds used, because the zone is closed.
            if (mask[j] != 0) continue;
            const float value = values[j];
            const dbm_bound_t above = m[i * n + j];  // x_i - x_j
            const dbm_bound_t below = m[j * n + i];  // x_j - x_i
            // With x_j chosen as 3, x_i - x_j <= 2 limits x_i to at most 5, and x_j - x_i <= 1 to
            // at least 2.
            const float upper = value + static_cast<float>(dbm_bound_constant(above));
            if (upper < high) {
                high = upper;
                highStrict = dbm_bound_is_strict(above);
            }
            const float lower = value - static_cast<float>(dbm_bound_constant(below));
            if (lower > low) {
                low = lower;
                lowStrict = dbm_bound_is_strict(below);
            }
        }
        float chosen;
        if (std::floor(low) == low && !lowStrict) {
            chosen = static_cast<float>(low);
        } else {
            // The smallest integer above low. For low 2, strict, this is 3, which is taken when
            // high is 5; if high is 3 and strict, the midpoint 2.5 is taken instead. For low 2.5
            // and a non-strict high of 2.75, 3 is too large and high itself is taken.
            const double next = std::floor(low + 1);
            if (next < high || (next == high && !highStrict)) {
                chosen = static_cast<float>(next);
            } else if (highStrict) {
                chosen = static_cast<float>((low + high) * 0.5);
            } else {
                chosen = high;
            }
        }
        values[i] = chosen;
        // From here on this clock counts as chosen, so the clocks after it are limited by its
        // value.
        mask[i] = 0;
    }
}

void pickValuationAll(const int32_t* region, float* values) {
    const uint32_t n = dimension(region);
    std::unique_ptr<uint8_t[]> mask(new uint8_t[n]);
    std::memset(mask.get(), 1, n);
    pickValuation(region, values, mask.get());
}

int32_t maxBoundGap(const int32_t* region, uint32_t k) {
    const uint32_t n = dimension(region);
    const dbm_bound_t* m = matrix(region);
    bool found = false;
    int64_t gap = 0;
    for (uint32_t i = 1; i < n; ++i) {
        if (!dbm_bound_is_finite(m[i * n])) continue;
        // With c_i0 = 7 and c_ik = -2 the candidate is 9. In a closed zone c_ik is finite whenever
        // c_i0 is, since it is at most c_i0 + c_0k and c_0k is at most 0.
        const int64_t candidate =
            int64_t{dbm_bound_constant(m[i * n])} - int64_t{dbm_bound_constant(m[i * n + k])};
        if (!found || candidate > gap) gap = candidate;
        found = true;
    }
    return found ? static_cast<int32_t>(gap) : kInfiniteConstant;
}

std::ostream& printConstraint(std::ostream& out, uint32_t i, uint32_t j, dbm_bound_t bound) {
    return out << ClockInfo::nameOf(i) << "-" << ClockInfo::nameOf(j) << upperSign(bound)
               << dbm_bound_constant(bound);
}

std::ostream& printConstraints(const int32_t* region, std::ostream& out) {
    const uint32_t n = dimension(region);
    const dbm_bound_t* m = matrix(region);
    const char* separator = "";
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            const dbm_bound_t bound = m[i * n + j];
            const int32_t constant = dbm_bound_constant(bound);
            if (i == j || constant == kInfiniteConstant) continue;
            if (i >= 1) {
                out << separator << ClockInfo::nameOf(i);
                if (j >= 1) out << "-" << ClockInfo::nameOf(j);
                out << upperSign(bound) << constant;
            } else if (constant != 0 || dbm_bound_is_strict(bound)) {
                // Row 0 gives lower bounds: the strict constant -1 for clock y prints as y>1. A
                // plain y>=0 is left out, since clocks are never negative.
                out << separator << ClockInfo::nameOf(j) << lowerSign(bound) << -int64_t{constant};
            } else {
                continue;
            }
            separator = ", ";
        }
    }
    return out;
}

std::ostream& printConjunction(const int32_t* region, std::ostream& out) {
    const uint32_t n = dimension(region);
    const dbm_bound_t* m = matrix(region);
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            const dbm_bound_t bound = m[i * n + j];
            const int32_t constant = dbm_bound_constant(bound);
            if (i == j || constant == kInfiniteConstant) continue;
            if (i >= 1) {
                out << " and " << ClockInfo::nameOf(i) << upperSign(bound);
                if (j >= 1) {
                    out << ClockInfo::nameOf(j);
                    // A negative constant brings its own sign, so 2, 0 and -3 print as y+2, y and
                    // y-3.
                    if (constant > 0) out << "+";
                    if (constant != 0) out << constant;
                } else {
                    out << constant;
                }
            } else if (constant != 0) {
                out << " and " << ClockInfo::nameOf(j) << lowerSign(bound) << -int64_t{constant};
            }
        }
    }
    return out;
}

std::ostream& printIntervals(const int32_t* region, std::ostream& out) {
    const uint32_t n = dimension(region);
    const dbm_bound_t* m = matrix(region);
    const char* separator = "";
    for (uint32_t i = 1; i < n; ++i) {
        const std::string name = ClockInfo::nameOf(i);
        out << separator << name << lowerSign(m[i]);
        printLimit(out, -int64_t{dbm_bound_constant(m[i])});
        out << "," << name << upperSign(m[i * n]);
        printLimit(out, dbm_bound_constant(m[i * n]));
        separator = ",";
    }
    for (uint32_t j = 1; j < n; ++j) {
        for (uint32_t k = j + 1; k < n; ++k) {
            const std::string difference = ClockInfo::nameOf(j) + "-" + ClockInfo::nameOf(k);
            // The lower limit of x_j - x_k is the negated entry (k, j), its upper limit the entry
            // (j, k). An entry (k, j) of <= -1 gives a lower limit >=1, and an unbounded one gives
            // -inf.
            out << separator << difference << lowerSign(m[k * n + j]);
            printLimit(out, -int64_t{dbm_bound_constant(m[k * n + j])});
            out << "," << difference << upperSign(m[j * n + k]);
            printLimit(out, dbm_bound_constant(m[j * n + k]));
            separator = ",";
        }
    }
    return out;
}

}  // namespace region
