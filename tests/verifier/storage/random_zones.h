#ifndef TESSEL_TESTS_VERIFIER_STORAGE_RANDOM_ZONES_H
#define TESSEL_TESTS_VERIFIER_STORAGE_RANDOM_ZONES_H

// Closed, non-empty zones for the store tests: a few random constraints on the
// unconstrained zone, drawn from a small range so that related zones (one
// inside another, equal ones) are common among a handful of draws.

#include <cstdint>
#include <random>
#include <vector>

#include "base/hash.h"
#include "dbm/bound.h"
#include "dbm/constrain.h"
#include "dbm/unconstrained.h"

namespace storage_test {

using Zone = std::vector<dbm_bound_t>;

inline Zone randomZone(uint32_t n, std::mt19937& rng, int32_t range = 6) {
    std::uniform_int_distribution<uint32_t> clock(0, n - 1);
    std::uniform_int_distribution<int32_t> constant(-range, range);
    std::uniform_int_distribution<int> coin(0, 1);
    for (;;) {
        Zone zone(n * n);
        dbm_init_unconstrained(zone.data(), n);
        bool nonEmpty = true;
        const uint32_t constraints = std::uniform_int_distribution<uint32_t>(0, n)(rng);
        for (uint32_t k = 0; k < constraints && nonEmpty; ++k) {
            const uint32_t i = clock(rng);
            const uint32_t j = clock(rng);
            if (i == j) continue;
            nonEmpty =
                dbm_constrain(zone.data(), n, i, j, dbm_bound(constant(rng), coin(rng) == 0));
        }
        if (nonEmpty) return zone;
    }
}

inline uint32_t hashOf(const Zone& zone) {
    return base_hash_words(zone.data(), static_cast<uint32_t>(zone.size()), 0);
}

}  // namespace storage_test

#endif
