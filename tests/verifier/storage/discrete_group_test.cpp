// A discrete group must offer every member whose keys may relate to a
// state's, as a scan of all its members would, whatever members came and
// went before: here members come and go in waves whose keys drift, so that
// the group turns from members in the order they came into a tree, blocks
// split, share and merge, long paths are rebuilt and the group moves into
// larger and smaller memory, and each answer is checked against the list
// of members kept beside it. Its tree, ranges, slots and free blocks must stay
// as its members make them, a wave gone by must give back its blocks, and
// the group leaves no memory behind.

#include "verifier/storage/discrete_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using storage::DiscreteGroup;
using storage::GroupEntry;
using storage::GroupMember;
using storage::KeyForm;
using storage::ZoneKeys;

// Keys spread around a centre; the 16-bit forms take eight or sixteen
// lanes, the words a form leaves zero.
template <KeyForm form>
ZoneKeys keysAround(std::mt19937& rng, int32_t centre, int32_t spread) {
    std::uniform_int_distribution<int32_t> offset(-spread, spread);
    ZoneKeys keys{};
    if constexpr (form == KeyForm::kInclusion) {
        for (uint32_t w = 0; w < 4; ++w) keys.word[w] = (centre + offset(rng)) * 4099;
    } else {
        int16_t parts[storage::kKeyLanes<form>];
        for (int16_t& part : parts) part = static_cast<int16_t>(centre + offset(rng));
        std::memcpy(keys.word, parts, sizeof parts);
    }
    return keys;
}

struct Kept {
    StateSetEntry* entry;
    ZoneKeys keys;
    uint32_t hash;
};

// How far a run takes the group, and how often its answers are checked.
struct Course {
    uint32_t entries;
    int steps;
    int checkEvery;
    // Levels of ranges the group reaches at its largest.
    uint32_t levels;
};

template <KeyForm form>
void comeAndGo(uint32_t seed, Course course) {
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    DataAllocator memory;
    DiscreteGroup* group = DiscreteGroup::create(memory, 1, 0, 0, form);
    std::vector<GroupMember> regrouping;
    std::vector<StateSetEntry> entries(course.entries);
    std::vector<StateSetEntry*> unused;
    for (StateSetEntry& entry : entries) unused.push_back(&entry);
    std::vector<Kept> kept;
    // Where each entry is in kept.
    std::vector<std::size_t> place(entries.size());
    uint32_t mostBlocks = 0;
    uint32_t mostPlaces = 0;
    uint32_t mostLarge = 0;
    bool tree = false;

    auto checkCandidates = [&](const ZoneKeys& keys) {
        std::vector<StateSetEntry*> offered;
        group->anyCandidate(keys, [&](const GroupMember& member) {
            offered.push_back(member.entry);
            // With the keys it came with, in the words of the form.
            const Kept& at = kept[place[member.entry - entries.data()]];
            EXPECT_TRUE(at.entry == member.entry &&
                        std::memcmp(&at.keys, &member.keys,
                                    storage::kKeyWords<form> * sizeof(int32_t)) == 0);
            return false;
        });
        std::vector<StateSetEntry*> expected;
        for (const Kept& k : kept) {
            if (storage::keysMayRelate<form>(keys, k.keys)) expected.push_back(k.entry);
        }
        std::sort(offered.begin(), offered.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(offered, expected);
        // A visit that answers true ends the walk there.
        if (!expected.empty()) {
            uint32_t visits = 0;
            EXPECT_TRUE(group->anyCandidate(keys, [&](const GroupMember&) {
                ++visits;
                return true;
            }));
            EXPECT_EQ(visits, 1u);
        }
    };

    // Grow to a few thousand, shrink to a hundred, grow again; the keys'
    // centre drifts all along, as the zones of a part do in a search.
    const int kSteps = course.steps;
    for (int step = 0; step < kSteps; ++step) {
        const int phase = step * 3 / kSteps;
        const int addPercent = phase == 1 ? 15 : 70;
        const int32_t centre = step / 8;
        if ((chance(addPercent) || kept.empty()) && !unused.empty()) {
            group->makeRoom(memory, regrouping);
            StateSetEntry* entry = unused.back();
            unused.pop_back();
            // A few members with keys all equal, which no split can part.
            const ZoneKeys keys = chance(3) ? keysAround<form>(rng, 0, 0)
                                            : keysAround<form>(rng, centre, 40);
            const uint32_t hash = static_cast<uint32_t>(rng());
            group->append(memory, {entry, keys, hash, 0});
            place[entry - entries.data()] = kept.size();
            kept.push_back({entry, keys, hash});
        } else {
            const std::size_t at = rng() % kept.size();
            const Kept gone = kept[at];
            const uint32_t k = group->indexOf(gone.entry, [&] { return gone.hash; });
            group->erase(k);
            kept[at] = kept.back();
            place[kept[at].entry - entries.data()] = at;
            kept.pop_back();
            unused.push_back(gone.entry);
        }
        ASSERT_EQ(group->size(), kept.size());
        mostBlocks = std::max(mostBlocks, group->blocks());
        mostPlaces = std::max(mostPlaces, group->places());
        mostLarge = std::max(mostLarge, memory.largeBlockCount());
        tree = tree || group->isTree();
        if (step % course.checkEvery == 0) {
            checkCandidates(keysAround<form>(rng, centre, 60));
            if (testing::Test::HasFatalFailure()) break;
            const Kept& some = kept[rng() % kept.size()];
            EXPECT_NE(group->findHash(some.hash,
                                      [&](const GroupEntry& m) { return m.entry == some.entry; }),
                      nullptr);
        }
        if (step % (32 * course.checkEvery) == 0) {
            ASSERT_TRUE(group->wellFormed()) << "step " << step;
        }
        if (phase == 1 && kept.size() < 100 && step % 64 == 0) {
            // The next member finds the group in memory for what it keeps.
            group->makeRoom(memory, regrouping);
            EXPECT_LE(group->places(), mostPlaces / 4) << "step " << step;
        }
    }
    EXPECT_TRUE(group->wellFormed());
    EXPECT_TRUE(tree) << "keys in no order made the group a tree";
    EXPECT_GT(mostBlocks, 200u) << "the group grew to hundreds of blocks";
    EXPECT_GE(mostPlaces, 16u * 256) << "the ranges were kept key by key";
    EXPECT_GE(DiscreteGroup::levelsFor(mostPlaces / 16).count, course.levels)
        << "the ranges were kept in levels";
    uint32_t members = 0;
    group->forEachMember([&](const GroupEntry&) { ++members; });
    EXPECT_EQ(members, kept.size());
    DiscreteGroup::destroy(memory, group);
    // The group's memory outside the pools goes with it, every move's too.
    EXPECT_GT(mostLarge, 0u) << "the group outgrew the pools";
    EXPECT_EQ(memory.largeBlockCount(), 0u);
}

TEST(DiscreteGroupTree, OffersWhatAScanOffersAsMembersComeAndGo) {
    comeAndGo<KeyForm::kSimulation>(7, {8000, 32000, 8, 2});
    comeAndGo<KeyForm::kInclusion>(8, {8000, 32000, 8, 2});
    comeAndGo<KeyForm::kFineSimulation>(10, {8000, 32000, 8, 2});
    // Tens of thousands of members, as FDDI's parts hold: a level of ranges
    // over a level of ranges.
    comeAndGo<KeyForm::kSimulation>(9, {20000, 130000, 512, 3});
}

}  // namespace

// A large flat group becomes a tree once its covering tests open more blocks
// than a tree would, even where that is less than a quarter of its blocks: 127
// blocks in the order their members came, of which the tests' keys may relate
// to the members of the first few only.
TEST(DiscreteGroupTree, BecomesATreeWhenItsTestsOpenManyBlocks) {
    struct Case {
        uint32_t openBlocks;
        bool tree;
    };
    for (const Case c : {Case{20, false}, Case{28, true}, Case{40, true}}) {
        SCOPED_TRACE(c.openBlocks);
        DataAllocator memory;
        DiscreteGroup* group = DiscreteGroup::create(memory, 1, 0, 0, KeyForm::kSimulation);
        std::vector<GroupMember> regrouping;
        std::vector<StateSetEntry> entries(127 * DiscreteGroup::kBlock);
        for (uint32_t k = 0; k < entries.size(); ++k) {
            // Below the tests' keys in every key, or above in one and below
            // in another.
            int16_t parts[8] = {};
            if (k / DiscreteGroup::kBlock < c.openBlocks) {
                std::fill(parts, parts + 8, int16_t{-100});
            } else {
                parts[0] = 100;
                parts[1] = -100;
            }
            ZoneKeys keys;
            std::memcpy(keys.word, parts, sizeof parts);
            group->makeRoom(memory, regrouping);
            group->append(memory, {&entries[k], keys, k, 0});
        }
        ASSERT_FALSE(group->isTree());
        ZoneKeys test{};
        for (int t = 0; t < 256; ++t) {
            group->anyCandidate(test, [](const GroupMember&) { return false; });
        }
        group->makeRoom(memory, regrouping);
        EXPECT_EQ(group->isTree(), c.tree);
        EXPECT_TRUE(group->wellFormed());
        DiscreteGroup::destroy(memory, group);
    }
}
