// A block of keys compared with a state's keys at once must leave open
// exactly the members that a comparison one by one leaves open, in either
// key form (sixteen simulation keys as well as eight), on four and on
// eight lanes, and give back the keys it keeps;
// two blocks taken as the least and the greatest keys of sixteen ranges
// must leave open exactly the ranges that may hold a member that relates.

#include "verifier/storage/key_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "dbm/lane_choice.h"

namespace {

using storage::KeyBlock;
using storage::KeyBlockFor;
using storage::KeyForm;
using storage::ZoneKeys;

// Keys near one another, so that all three outcomes (at most, at least,
// unordered) are frequent; the 16-bit forms take their low halves.
template <KeyForm form>
ZoneKeys nearKeys(std::mt19937& rng, int32_t spread) {
    std::uniform_int_distribution<int32_t> value(-spread, spread);
    ZoneKeys keys{};
    if constexpr (form == KeyForm::kInclusion) {
        for (uint32_t w = 0; w < 4; ++w) keys.word[w] = value(rng) * 1000003;
    } else {
        int16_t parts[storage::kKeyLanes<form>];
        for (int16_t& part : parts) part = static_cast<int16_t>(value(rng));
        std::memcpy(keys.word, parts, sizeof parts);
    }
    return keys;
}

template <KeyForm form>
void checkAgainstOneByOne(uint32_t seed) {
    std::mt19937 rng(seed);
    using Block = KeyBlockFor<form>;
    Block block;
    ZoneKeys members[KeyBlock::kMembers];
    for (int round = 0; round < 2000; ++round) {
        const int32_t spread = 1 + round % 3;
        for (uint32_t k = 0; k < KeyBlock::kMembers; ++k) {
            members[k] = nearKeys<form>(rng, spread);
            block.template set<form>(k, members[k]);
        }
        // Extremes on both sides too.
        if (round % 7 == 0) {
            ZoneKeys low{};
            ZoneKeys high{};
            if constexpr (form == KeyForm::kInclusion) {
                for (uint32_t lane = 0; lane < 4; ++lane) {
                    low.word[lane] = INT32_MIN;
                    high.word[lane] = INT32_MAX;
                }
            } else {
                int16_t parts[storage::kKeyLanes<form>];
                for (int16_t& part : parts) part = INT16_MIN;
                std::memcpy(low.word, parts, sizeof parts);
                for (int16_t& part : parts) part = INT16_MAX;
                std::memcpy(high.word, parts, sizeof parts);
            }
            members[round % KeyBlock::kMembers] = low;
            block.template set<form>(round % KeyBlock::kMembers, low);
            members[(round + 5) % KeyBlock::kMembers] = high;
            block.template set<form>((round + 5) % KeyBlock::kMembers, high);
        }
        const ZoneKeys state = nearKeys<form>(rng, spread);
        uint32_t expected = 0;
        for (uint32_t k = 0; k < KeyBlock::kMembers; ++k) {
            if (storage::keysMayRelate<form>(state, members[k])) expected |= 1u << k;
            const ZoneKeys back = block.template get<form>(k);
            ASSERT_EQ(
                std::memcmp(back.word, members[k].word, storage::kKeyWords<form> * sizeof(int32_t)),
                0)
                << k;
        }
        ASSERT_EQ(block.template mayRelate<form>(state), expected) << "round " << round;
        // The members as the least keys of ranges whose greatest keys are
        // theirs raised by near keys, lane by lane.
        Block greatest;
        uint32_t held = 0;
        for (uint32_t k = 0; k < KeyBlock::kMembers; ++k) {
            ZoneKeys top = members[k];
            ZoneKeys least = members[k];
            storage::widenKeys<form>(least, top, nearKeys<form>(rng, spread));
            greatest.template set<form>(k, top);
            if (storage::keysAtMost<form>(state, top) || storage::keysAtMost<form>(members[k], state)) {
                held |= 1u << k;
            }
        }
        ASSERT_EQ(Block::template mayHold<form>(block, greatest, state), held) << "round " << round;
    }
}

class KeyBlockLanes : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (GetParam() && !dbm_detail::wide_lanes_available()) GTEST_SKIP();
        dbm_detail::choose_wide_lanes(GetParam());
    }
    void TearDown() override { dbm_detail::choose_widest_available_lanes(); }
};

TEST_P(KeyBlockLanes, LeavesOpenWhatTheKeysOneByOneLeaveOpen) {
    checkAgainstOneByOne<KeyForm::kSimulation>(50);
    checkAgainstOneByOne<KeyForm::kInclusion>(51);
    checkAgainstOneByOne<KeyForm::kFineSimulation>(52);
}

INSTANTIATE_TEST_SUITE_P(Lanes, KeyBlockLanes, ::testing::Values(false, true));

}  // namespace
