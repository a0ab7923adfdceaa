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

class KeyBlock {
  public:
    static constexpr uint32_t kMembers = 16;

    // Keeps the keys of member k.
    template <KeyForm form>
    void set(uint32_t k, const ZoneKeys& keys) {
        if constexpr (form == KeyForm::kInclusion) {
            for (uint32_t lane = 0; lane < 4; ++lane) words[lane * kMembers + k] = keys.word[lane];
        } else {
            int16_t parts[8];
            std::memcpy(parts, keys.word, sizeof parts);
            for (uint32_t lane = 0; lane < 8; ++lane) halves()[lane * kMembers + k] = parts[lane];
        }
    }
    // The keys of member k.
    template <KeyForm form>
    ZoneKeys get(uint32_t k) const {
        ZoneKeys keys;
        if constexpr (form == KeyForm::kInclusion) {
            for (uint32_t lane = 0; lane < 4; ++lane) keys.word[lane] = words[lane * kMembers + k];
        } else {
            int16_t parts[8];
            for (uint32_t lane = 0; lane < 8; ++lane) parts[lane] = halves()[lane * kMembers + k];
            std::memcpy(keys.word, parts, sizeof parts);
        }
        return keys;
    }
    // Bit k set for each member k whose keys may relate to these
    // (keysMayRelate): none of its keys exceeds theirs, or none lies below.
    template <KeyForm form>
    uint32_t mayRelate(const ZoneKeys& keys) const {
        if constexpr (form == KeyForm::kInclusion) return inclusionMayRelate(keys);
        return simulationMayRelate(keys);
    }

    // Bit k set for each k for which some zone with keys between those of
    // member k of least and of greatest may relate to these: none of
    // greatest's keys lies below theirs, or none of least's exceeds them.
    template <KeyForm form>
    static uint32_t mayHold(const KeyBlock& least, const KeyBlock& greatest,
                            const ZoneKeys& keys) {
        if constexpr (form == KeyForm::kInclusion) {
            return inclusionMayHold(least, greatest, keys);
        }
        return simulationMayHold(least, greatest, keys);
    }

  private:
    static uint32_t inclusionMayHold(const KeyBlock& least, const KeyBlock& greatest,
                                     const ZoneKeys& keys);
    static uint32_t simulationMayHold(const KeyBlock& least, const KeyBlock& greatest,
                                      const ZoneKeys& keys);
    uint32_t inclusionMayRelate(const ZoneKeys& keys) const;
    uint32_t simulationMayRelate(const ZoneKeys& keys) const;

    int16_t* halves() { return reinterpret_cast<int16_t*>(words); }
    const int16_t* halves() const { return reinterpret_cast<const int16_t*>(words); }

    // Four 32-bit or eight 16-bit keys of each member.
    int32_t words[4 * kMembers];
};

static_assert(sizeof(KeyBlock) == KeyBlock::kMembers * sizeof(ZoneKeys));

}  // namespace storage

#endif
