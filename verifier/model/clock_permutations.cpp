/*
 * Finds every pair a clock pair can be renamed to by applying each generator to each pair found,
 * until nothing new appears.
 */
#include "verifier/model/clock_permutations.h"

#include <unordered_set>

void ClockPermutations::addGenerator(std::vector<uint32_t> image) {
    generators_.push_back(std::move(image));
}

void ClockPermutations::orbitOf(uint32_t i, uint32_t j,
                                std::vector<std::pair<uint32_t, uint32_t>>& orbit) const {
    // Order matters: (1, 2) and (2, 1) get different keys.
    const auto key = [](uint32_t a, uint32_t b) { return (uint64_t{a} << 32) | b; };
    std::unordered_set<uint64_t> met{key(i, j)};
    orbit.clear();
    orbit.emplace_back(i, j);
    // The orbit doubles as the work queue and grows during the loop, hence indices rather than
    // iterators.
    for (std::size_t k = 0; k < orbit.size(); ++k) {
        for (const std::vector<uint32_t>& generator : generators_) {
            const uint32_t a = image(generator, orbit[k].first);
            const uint32_t b = image(generator, orbit[k].second);
            if (met.insert(key(a, b)).second) orbit.emplace_back(a, b);
        }
    }
}
