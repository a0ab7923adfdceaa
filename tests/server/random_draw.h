#pragma once

#include <cstdint>
#include <random>

// Draws for the random networks. The engine's output is fixed by the
// standard; the distributions are not, so draws are made from the raw
// output to stay the same everywhere.
class Draw {
  public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}

    int between(int low, int high) {
        return low + static_cast<int>(engine_() % static_cast<std::uint32_t>(high - low + 1));
    }
    // True with the given chance in percent.
    bool chance(int percent) { return between(0, 99) < percent; }

  private:
    std::mt19937 engine_;
};
