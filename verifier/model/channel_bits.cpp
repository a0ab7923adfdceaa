/*
 * Tests channel sets for being empty or for matching a sender with a receiver, 32 channels per
 * step.
 */
#include "verifier/model/channel_bits.h"

#include <algorithm>

bool ChannelBits::any() const {
    const auto set = [](uint32_t word) { return word != 0; };
    return std::any_of(receive.begin(), receive.end(), set) ||
           std::any_of(send.begin(), send.end(), set);
}

bool ChannelBits::synchronisesWith(const ChannelBits& other) const {
    // Sets of different sizes are compared over their common words; channels past the shorter one
    // cannot match.
    const std::size_t words = std::min(receive.size(), other.send.size());
    for (std::size_t k = 0; k < words; ++k) {
        if ((receive[k] & other.send[k]) != 0) return true;
    }
    const std::size_t sendWords = std::min(send.size(), other.receive.size());
    for (std::size_t k = 0; k < sendWords; ++k) {
        if ((send[k] & other.receive[k]) != 0) return true;
    }
    return false;
}
