#ifndef TESSEL_TESTS_DBM_ENCODED_FIXTURES_H
#define TESSEL_TESTS_DBM_ENCODED_FIXTURES_H

// Helpers for the encoded-block tests: an allocator that records what the
// writer asked for, and closed zones whose minimal graph has a chosen size.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "dbm/bound.h"
#include "dbm/closure.h"
#include "dbm/encoded_writer.h"
#include "dbm/unconstrained.h"

namespace encoded_fixtures {

using Matrix = std::vector<dbm_bound_t>;

constexpr uint32_t kPattern = 0xa5a5a5a5;

// Hands out arrays filled with a pattern, so that words the writer forgets
// to write (or writes in the caller's prefix) show.
class RecordingAllocator {
  public:
    static uint32_t* allocate(uint32_t n, void* context) {
        auto* self = static_cast<RecordingAllocator*>(context);
        self->arrays_.emplace_back(new uint32_t[n]);
        std::fill_n(self->arrays_.back().get(), n, kPattern);
        self->last_size_ = n;
        return self->arrays_.back().get();
    }
    static void release(uint32_t*, uint32_t, void*) { ADD_FAILURE() << "writers never release"; }

    uint32_t last_size() const { return last_size_; }

    uint32_t* write(const Matrix& dbm, uint32_t n, bool minimal, bool allow16, uint32_t prefix) {
        return dbm_write_encoded(dbm.data(), n, minimal, allow16, this, allocate, release, prefix);
    }

  private:
    std::vector<std::unique_ptr<uint32_t[]>> arrays_;
    uint32_t last_size_ = 0;
};

// A closed zone of dimension n whose minimal graph, without the implied
// lower bounds, holds exactly `edges` constraints: upper bounds of weight
// about 2K and clock differences of weight about K, so that no path of two
// or more chosen constraints implies another.
inline Matrix sparse_zone(uint32_t n, uint32_t edges, int32_t k, std::mt19937& rng) {
    std::vector<std::pair<uint32_t, uint32_t>> candidates;
    for (uint32_t i = 1; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j)
            if (i != j) candidates.emplace_back(i, j);
    std::shuffle(candidates.begin(), candidates.end(), rng);
    Matrix m(n * n);
    dbm_init_unconstrained(m.data(), n);
    std::uniform_int_distribution<int32_t> extra(0, k / 2 - 1);
    std::uniform_int_distribution<int> strict(0, 1);
    for (uint32_t e = 0; e < edges; ++e) {
        const auto [i, j] = candidates[e];
        const int32_t weight = (j == 0 ? 2 * k : k) + extra(rng);
        m[i * n + j] = dbm_bound(weight, strict(rng) == 0);
    }
    EXPECT_TRUE(dbm_close(m.data(), n));
    return m;
}

}  // namespace encoded_fixtures

#endif
