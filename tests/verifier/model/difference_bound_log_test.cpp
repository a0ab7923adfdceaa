// The difference-bound log keeps each evaluated constraint once, in the
// order first met, whichever way its bound's values come: upwards and
// downwards (a run grown at either end), scattered, joining two runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "dbm/bound.h"
#include "verifier/model/difference_bound_log.h"

namespace {

using Entry = DifferenceBoundLog::Entry;

TEST(DifferenceBoundLog, KeepsEachConstraintOnceInTheOrderFirstMet) {
    std::mt19937 random(47);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    DifferenceBoundLog log;
    for (int round = 0; round < 200; ++round) {
        log.clear();
        std::set<std::tuple<uint32_t, uint32_t, dbm_bound_t>> met;
        std::vector<Entry> order;
        const int shape = round % 4;
        int up = pick(-50, 50);
        int down = up - 1;
        for (int k = pick(1, 300); k > 0; --k) {
            const auto i = static_cast<uint32_t>(pick(1, 2));
            const uint32_t j = 3 - i;
            const bool strict = pick(0, 3) != 0;
            int32_t constant;
            if (shape == 0) {
                constant = pick(0, 1) != 0 ? up++ : down--;
            } else if (shape == 1) {
                constant = pick(-40, 40);
            } else if (shape == 2) {
                // Even values first, then the odd ones join them.
                constant = k > 150 ? 2 * pick(-20, 20) : 2 * pick(-20, 20) + 1;
            } else {
                constant = pick(0, 1) != 0 ? pick(-1000000, 1000000) : up++;
            }
            log.record(i, j, constant, strict);
            const Entry entry{i, j, dbm_bound(constant, strict)};
            if (met.insert({i, j, entry.bound}).second) order.push_back(entry);
        }
        ASSERT_EQ(log.size(), order.size()) << "round " << round;
        for (std::size_t k = 0; k < order.size(); ++k) {
            ASSERT_EQ(log.logged(k), order[k]) << "round " << round << ", entry " << k;
        }
        std::vector<Entry> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(log.entries(), sorted) << "round " << round;
    }
}

}  // namespace
