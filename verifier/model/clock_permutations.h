#ifndef TESSEL_VERIFIER_MODEL_CLOCK_PERMUTATIONS_H
#define TESSEL_VERIFIER_MODEL_CLOCK_PERMUTATIONS_H

// The renamings of clocks that symmetry reduction may apply to a state, as
// a few generating permutations: every representative's clocks are the
// state's clocks renamed by some product of them. What a search learns
// about one pair of clocks it must then know about every pair the pair can
// be renamed to, or its rules, which hold for clocks that keep their names,
// fail for representatives.

#include <cstdint>
#include <utility>
#include <vector>

class ClockPermutations {
  public:
    // image[c] is the clock that clock c becomes; clocks past its end stay.
    void addGenerator(std::vector<uint32_t> image);
    bool empty() const { return generators_.empty(); }

    // The pairs (i', j') that (i, j) becomes under some product of the
    // generators, (i, j) itself first, appended to `orbit` (cleared first).
    void orbitOf(uint32_t i, uint32_t j, std::vector<std::pair<uint32_t, uint32_t>>& orbit) const;

  private:
    uint32_t image(const std::vector<uint32_t>& generator, uint32_t clock) const {
        return clock < generator.size() ? generator[clock] : clock;
    }

    std::vector<std::vector<uint32_t>> generators_;
};

#endif
