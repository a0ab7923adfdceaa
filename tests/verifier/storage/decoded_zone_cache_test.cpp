// The cache of decoded zones is only ever allowed to forget: whatever it
// finds for a block must be the matrix last inserted for that block, after
// any mix of inserts, lookups, forgetting and a change of dimension.

#include "verifier/storage/decoded_zone_cache.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <vector>

namespace {

TEST(DecodedZoneCache, FindsOnlyWhatWasLastInsertedForTheBlock) {
    std::mt19937 rng(31);
    storage::DecodedZoneCache cache;
    // Blocks are addresses into this array, eight bytes apart as the stores'.
    std::vector<uint32_t> words(2 * 4000);
    std::map<const uint32_t*, std::vector<dbm_bound_t>> expected;
    uint32_t n = 3;
    int found = 0;
    int missed = 0;
    for (int step = 0; step < 60000; ++step) {
        if (step == 30000) {
            // Another dimension: nothing of the old one may be found.
            n = 40;
            const std::vector<dbm_bound_t> matrix(n * n, 5);
            const uint32_t* block = &words[0];
            std::copy(matrix.begin(), matrix.end(), cache.insert(block, n));
            expected.clear();
            expected[block] = matrix;
        }
        const uint32_t* block = &words[2 * std::uniform_int_distribution<uint32_t>(0, 3999)(rng)];
        const int action = std::uniform_int_distribution<int>(0, 9)(rng);
        if (action < 4) {
            std::vector<dbm_bound_t> matrix(n * n);
            for (dbm_bound_t& b : matrix) b = static_cast<dbm_bound_t>(rng());
            std::copy(matrix.begin(), matrix.end(), cache.insert(block, n));
            expected[block] = matrix;
        } else if (action == 4) {
            cache.forget(block);
            expected.erase(block);
        } else {
            const dbm_bound_t* held = cache.find(block);
            if (held == nullptr) {
                ++missed;
                continue;
            }
            ++found;
            ASSERT_TRUE(expected.count(block)) << "step " << step;
            ASSERT_TRUE(std::equal(held, held + n * n, expected[block].begin())) << "step " << step;
        }
        if (step % 5000 == 0) {
            cache.clear();
            expected.clear();
        }
    }
    EXPECT_GT(found, 1000);
    EXPECT_GT(missed, 1000);
}

// A dimension whose matrices cannot be allocated leaves the cache as it was:
// what it held for the old dimension is still found, and still there.
// AddressSanitizer reserves more address space than any limit that makes
// the allocation fail.
TEST(DecodedZoneCache, AFailedAllocationChangesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not combine with AddressSanitizer";
#else
    storage::DecodedZoneCache cache;
    std::vector<uint32_t> words(4);
    const std::vector<dbm_bound_t> matrix = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::copy(matrix.begin(), matrix.end(), cache.insert(&words[0], 3));

    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    // The matrices of dimension 16384 take 4 GiB; 1 GiB more is allowed.
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    rlimit limited = saved;
    limited.rlim_cur = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    bool refused = false;
    try {
        cache.insert(&words[2], 16384);
    } catch (const std::bad_alloc&) {
        refused = true;
    }
    setrlimit(RLIMIT_AS, &saved);
    ASSERT_TRUE(refused);

    const dbm_bound_t* held = cache.find(&words[0]);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(std::equal(matrix.begin(), matrix.end(), held));
    EXPECT_EQ(cache.find(&words[2]), nullptr);
    std::fill_n(cache.insert(&words[2], 3), 9, 7);
    EXPECT_TRUE(std::equal(matrix.begin(), matrix.end(), cache.find(&words[0])));
#endif
}

}  // namespace
