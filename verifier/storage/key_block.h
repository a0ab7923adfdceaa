#ifndef TESSEL_VERIFIER_STORAGE_KEY_BLOCK_H
#define TESSEL_VERIFIER_STORAGE_KEY_BLOCK_H

// The keys (zone_keys.h) of a block of 16 group members, laid out key by
// key: the first key of all 16 members side by side, then the second, and
// so on. A state's keys are then compared with a whole block in a few
// vector operations, one per key and direction, instead of member by
// member: on a large model a part holds thousands of zones, a new state
// relates to two or three of them, and the scan over the rest is what the
// keys cost.

#include <cstdint>
#include <cstring>

#include "verifier/storage/zone_keys.h"

namespace storage {

// The lane-by-lane comparisons of a block, for blocks of each width.
namespace key_lanes {
uint32_t inclusionMayRelate(const int32_t* lanes, const int32_t* keys);
uint32_t inclusionMayHold(const int32_t* least, const int32_t* greatest, const int32_t* keys);
template <uint32_t kLanes>
uint32_t simulationMayRelate(const int16_t* lanes, const int16_t* keys);
template <uint32_t kLanes>
uint32_t simulationMayHold(const int16_t* least, const int16_t* greatest, const int16_t* keys);
}  // namespace key_lanes

// kWords words of keys a member: four for the inclusion keys and the
// eight simulation keys, eight for the finer simulation keys.
template <uint32_t kWords>
class BasicKeyBlock {
  public:
    static constexpr uint32_t kMembers = 16;

    // Keeps the keys of member k.
    template <KeyForm form>
    void set(uint32_t k, const ZoneKeys& keys) {
        static_assert(kKeyWords<form> == kWords);
        if constexpr (form == KeyForm::kInclusion) {
            for (uint32_t lane = 0; lane < 4; ++lane) words[lane * kMembers + k] = keys.word[lane];
        } else {
            int16_t parts[kLanes];
            std::memcpy(parts, keys.word, sizeof parts);
            for (uint32_t lane = 0; lane < kLanes; ++lane) {
                halves()[lane * kMembers + k] = parts[lane];
            }
        }
    }
    // The keys of member k.
    template <KeyForm form>
    ZoneKeys get(uint32_t k) const {
        ZoneKeys keys{};
        load<form>(k, keys);
        return keys;
    }
    // The same into the words of keys that the form takes, the others left
    // as they are: a covering test hands each member it lets through to a
    // comparison that reads no more.
    template <KeyForm form>
    void load(uint32_t k, ZoneKeys& keys) const {
        static_assert(kKeyWords<form> == kWords);
        if constexpr (form == KeyForm::kInclusion) {
            for (uint32_t lane = 0; lane < 4; ++lane) keys.word[lane] = words[lane * kMembers + k];
        } else {
            int16_t parts[kLanes];
            for (uint32_t lane = 0; lane < kLanes; ++lane) {
                parts[lane] = halves()[lane * kMembers + k];
            }
            std::memcpy(keys.word, parts, sizeof parts);
        }
    }
    // Bit k set for each member k whose keys may relate to these
    // (keysMayRelate): none of its keys exceeds theirs, or none lies below.
    template <KeyForm form>
    uint32_t mayRelate(const ZoneKeys& keys) const {
        static_assert(kKeyWords<form> == kWords);
        if constexpr (form == KeyForm::kInclusion) {
            return key_lanes::inclusionMayRelate(words, keys.word);
        } else {
            int16_t parts[kLanes];
            std::memcpy(parts, keys.word, sizeof parts);
            return key_lanes::simulationMayRelate<kLanes>(halves(), parts);
        }
    }

    // Bit k set for each k for which some zone with keys between those of
    // member k of least and of greatest may relate to these: none of
    // greatest's keys lies below theirs, or none of least's exceeds them.
    template <KeyForm form>
    static uint32_t mayHold(const BasicKeyBlock& least, const BasicKeyBlock& greatest,
                            const ZoneKeys& keys) {
        static_assert(kKeyWords<form> == kWords);
        if constexpr (form == KeyForm::kInclusion) {
            return key_lanes::inclusionMayHold(least.words, greatest.words, keys.word);
        } else {
            int16_t parts[kLanes];
            std::memcpy(parts, keys.word, sizeof parts);
            return key_lanes::simulationMayHold<kLanes>(least.halves(), greatest.halves(), parts);
        }
    }

  private:
    static constexpr uint32_t kLanes = 2 * kWords;

    int16_t* halves() { return reinterpret_cast<int16_t*>(words); }
    const int16_t* halves() const { return reinterpret_cast<const int16_t*>(words); }

    // kWords 32-bit or twice as many 16-bit keys of each member, key by
    // key.
    int32_t words[kWords * kMembers];
};

using KeyBlock = BasicKeyBlock<4>;
using FineKeyBlock = BasicKeyBlock<8>;
template <KeyForm form>
using KeyBlockFor = BasicKeyBlock<kKeyWords<form>>;

static_assert(sizeof(KeyBlock) == KeyBlock::kMembers * 16);
static_assert(sizeof(FineKeyBlock) == KeyBlock::kMembers * sizeof(ZoneKeys));

}  // namespace storage

#endif
