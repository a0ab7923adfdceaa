#ifndef TESSEL_VERIFIER_STORAGE_DISCRETE_GROUP_H
#define TESSEL_VERIFIER_STORAGE_DISCRETE_GROUP_H

// The entries of one discrete part (location vector and variables) that has
// many zones. A state is only ever compared with the zones of its own
// discrete part; here they are kept together, each with the keys of its
// zone (inclusion or simulation keys, kept as zone_keys.h says), in blocks
// of up to 16 that hold their members' keys key by key (key_block.h), and
// each block knows the range of each key over its members. Keys follow
// inclusion and simulation: a zone that covers a state's, or lies inside
// it, has keys that all dominate, or all lie below, the state's. A block
// whose ranges show that no member can relate to the state is passed over;
// in the others the keys of all 16 members are compared at once, and a
// member whose keys rule both out is passed over without reading its entry
// or its zone. From sixteen blocks on, the ranges of sixteen blocks are
// kept key by key too and compared with a state's keys at once, and from
// 128 blocks on the ranges of sixteen such ranges, and so on up: a covering
// test goes down from a range or two at the top only where a range may
// hold a candidate, so that on a part of tens of thousands of zones it
// compares a state's keys with about a hundred ranges, not with hundreds
// of pairs of them.
//
// A group first keeps its members in the order they came, the last taking
// the place of one that leaves. Where zones grow as they come that order
// keeps the ranges of a block narrow; where it does not (FDDI's parts hold
// thousands of zones that come and go in any order) a covering test opens
// most blocks. A group of kTreeBlocks blocks or more whose tests opened more
// than a quarter of its blocks, or more than kScatteredBlocks (a large
// group's tests may open a small share of its blocks and still far more
// than a tree's open: at FDDI 18, flat groups of about 320 blocks opened
// 34 a test where the trees opened 17), judged when it grows and every so many
// tests, becomes a tree that splits the keys' space, one key at a time, at
// the median of a full block's keys (on the key whose values spread
// furthest for that key's spread over the group): a new member goes down
// to the block of its side of each split, a full block shares its members
// with a sibling block that has room or splits in two, and a block holds
// zones whose keys lie close together. A rebuilt tree lays its blocks out
// in its order with free blocks spread among them, and a split takes a
// free block among the sixteen of the block it splits, so that the ranges
// a level above unites are those of nearby blocks. A state is then
// compared with the few blocks near its keys, not with every block of the
// part.
//
// In a tree, a member that leaves is replaced in its block by the block's
// last, the block's ranges are worked out again only when it lay on their
// edge, and a block left sparse is merged with its sibling block. What may
// need memory or more than a few blocks' work waits for the next member to
// come (makeRoom): a full group moves into twice the memory, the new
// blocks free; one that keeps four times the blocks its members fill moves
// into less, and one that has run out of free blocks is rebuilt, in its
// own memory or in twice that, all as balanced trees of blocks seven
// eighths full; a path that has grown too long is rebuilt balanced.
//
// Most states that reach a part with many zones are equal to one of them:
// each member also keeps a hash of its zone, and a table of members by that
// hash finds an equal zone at once. The group takes one place in its state
// set's table, where the entries themselves would otherwise be chained.

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/data_allocator.h"
#include "verifier/storage/discrete_storage.h"
#include "verifier/storage/key_block.h"
#include "verifier/storage/state_set_entry.h"
#include "verifier/storage/zone_keys.h"

namespace storage {

// A member as the group hands it to a visit: its entry, its keys and the
// hash of its zone.
struct GroupMember {
    StateSetEntry* entry;
    ZoneKeys keys;
    // base_quick_hash_long of the zone's bounds.
    uint32_t zoneHash;
    // The group's own use while it moves members.
    uint32_t slot;
};

// A member as the group keeps it, beside the keys in its block: twelve
// bytes, as a part may hold thousands.
struct [[gnu::packed]] GroupEntry {
    StateSetEntry* entry;
    uint32_t zoneHash;
};

// Its header is a table node: next, the hash of the discrete part, and flags
// (kGroup).
class DiscreteGroup : public StateSetEntry {
  public:
    // Tells a group from an entry in a chain.
    static constexpr uint32_t kGroup = 64;
    // The members' keys are simulation keys (inclusion keys otherwise),
    // and the finer ones.
    static constexpr uint32_t kSimulationKeys = 256;
    static constexpr uint32_t kFineKeys = 512;
    // Members per block.
    static constexpr uint32_t kBlock = 16;

    // A new, empty group in the allocator's memory, not linked, whose
    // members' keys take the form given.
    static DiscreteGroup* create(DataAllocator& memory, uint32_t hash, DiscreteHandle locations,
                                 DiscreteHandle variables, KeyForm form);
    static void destroy(DataAllocator& memory, DiscreteGroup* group);
    // Whether every group becomes a tree as soon as its first block is
    // full, whatever its covering tests open: the trees of large parts,
    // their splits, merges and rebuilds then run on the small models the
    // whole-search tests explore. For tests; off by default.
    static void keepEveryGroupAsTree(bool on) { everyGroupATree = on; }

    DiscreteHandle locations() const { return locationVector; }
    DiscreteHandle variables() const { return variableVector; }

    KeyForm keyForm() const {
        if (has(kFineKeys)) return KeyForm::kFineSimulation;
        return has(kSimulationKeys) ? KeyForm::kSimulation : KeyForm::kInclusion;
    }
    // The keys of a zone as the group keeps them. The simulation keys of
    // its first zone, given before any other, are the base of the group's.
    ZoneKeys keysOf(const dbm_inclusion_keys_t& keys) const { return zoneKeysOf(keys); }
    ZoneKeys keysOf(const dbm_simulation_keys_t& keys) const { return zoneKeysOf(keys, base); }
    ZoneKeys keysOf(const dbm_simulation_fine_keys_t& keys) const { return zoneKeysOf(keys, base); }
    void setBase(const dbm_simulation_keys_t& keys) { base = keys; }
    // The finer keys' base is kept as the eight keys' would be: each run's
    // two halves summed.
    void setBase(const dbm_simulation_fine_keys_t& keys) {
        for (uint32_t k = 0; k < dbm_simulation_key_count; ++k) {
            base.key[k] = static_cast<int32_t>(std::clamp<int64_t>(
                int64_t{keys.key[2 * k]} + keys.key[2 * k + 1], INT32_MIN, INT32_MAX));
        }
    }
    // No key of a exceeds that of b.
    bool keysAtMost(const ZoneKeys& a, const ZoneKeys& b) const {
        return storage::keysAtMost(keyForm(), a, b);
    }

    uint32_t size() const { return count; }
    // Blocks that hold members (one at least), and places for members in
    // the group's memory, free or not.
    uint32_t blocks() const { return flat() ? (count + kBlock - 1) / kBlock : tree().leaves; }
    uint32_t places() const { return capacity; }
    // Whether the members are kept in a tree rather than in the order
    // they came.
    bool isTree() const { return !flat(); }

    // Takes a member; allocates only when makeRoom was not called before
    // (regroups without a path rebuilt, which a group of one block never
    // needs).
    void append(DataAllocator& memory, const GroupMember& member);
    // Whatever the next append needs, so that it allocates nothing: a
    // place for the member, and a balanced path for it to go down.
    // regrouping is room for the members of what is rebuilt. A failure
    // leaves the group as it was.
    void makeRoom(DataAllocator& memory, std::vector<GroupMember>& regrouping);
    // Removes the member at index k (as indexOf gives it); the other
    // members' indices may change.
    void erase(uint32_t k);
    // The index of the entry's member, whose zone hash zoneHash() gives;
    // the entry must be a member. Found through the table of zone hashes
    // once the group has more than a block: a part's group holds thousands
    // of zones on a large model, and most leave it again when a larger one
    // replaces them.
    template <typename ZoneHash>
    uint32_t indexOf(const StateSetEntry* entry, ZoneHash&& zoneHash) const {
        if (count <= kBlock && (flat() || isLeaf(tree().root))) {
            uint32_t k = flat() ? 0 : blockOf(tree().root) * kBlock;
            while (members[k].entry != entry) ++k;
            return k;
        }
        const uint32_t* const table = slots();
        const uint32_t mask = slotMask();
        for (uint32_t slot = zoneHash() & mask;; slot = (slot + 1) & mask) {
            // An empty slot ends the hash's run: the entry is not a member,
            // or zoneHash() is not the hash it was stored under.
            assert(table[slot] != 0 && "member looked up under another hash");
            const uint32_t k = table[slot] - 1;
            if (members[k].entry == entry) return k;
        }
    }
    // Calls visit(member) for every member, as a GroupEntry.
    template <typename Visit>
    void forEachMember(Visit&& visit) const {
        const Leaf* const leaves = leafInfo();
        for (uint32_t b = 0; b < capacity / kBlock; ++b) {
            for (uint32_t s = 0; s < leaves[b].fill; ++s) visit(members[b * kBlock + s]);
        }
    }

    // The first member whose zone hash is this one and for which same(member)
    // holds, or null.
    template <typename Same>
    GroupEntry* findHash(uint32_t zoneHash, Same&& same) {
        const uint32_t* const table = slots();
        const uint32_t mask = slotMask();
        for (uint32_t k = zoneHash & mask; table[k] != 0; k = (k + 1) & mask) {
            GroupEntry& member = members[table[k] - 1];
            if (member.zoneHash == zoneHash && same(member)) return &member;
        }
        return nullptr;
    }

    // Calls visit(member) for every member that the keys do not rule out as
    // neither containing nor lying inside a zone with these keys, until a
    // call returns true; true then. The order is the blocks', which nothing
    // decided by the visits depends on. A member's keys hold the words of
    // the group's form alone (kKeyWords), the others undefined.
    template <typename Visit>
    bool anyCandidate(const ZoneKeys& keys, Visit&& visit) {
        if (count == 0) return false;
#ifndef NDEBUG
        // The ranges never pass over a member that a scan of every block
        // would offer.
        assert(offeredThroughRanges(keys) == offeredByScan(keys) && "the ranges passed over a candidate");
#endif
        switch (keyForm()) {
            case KeyForm::kInclusion:
                return candidates<KeyForm::kInclusion>(keys, visit);
            case KeyForm::kSimulation:
                return candidates<KeyForm::kSimulation>(keys, visit);
            default:
                return candidates<KeyForm::kFineSimulation>(keys, visit);
        }
    }

    // Whether every link, range, count and slot of the tree is as the
    // members make it; for tests.
    bool wellFormed() const;

  private:
    static constexpr uint32_t kNone = UINT32_MAX;
    // A reference to a block (a leaf) rather than an inner node.
    static constexpr uint32_t kLeaf = 0x80000000u;
    // The deepest path a rebuild follows, and the fill of two sibling
    // blocks from which on they are not merged.
    static constexpr uint32_t kDeepest = 64;
    static constexpr uint32_t kMergeFill = 3 * kBlock / 4;
    // Blocks from which on a group may become a tree (fewer cost more to
    // keep in a tree than they spare), the covering tests a group counts
    // before it halves its counts, and those after which a large flat
    // group is judged again.
    static constexpr uint32_t kTreeBlocks = 32;
    static constexpr uint32_t kTestsKept = 1u << 20;
    static constexpr uint32_t kTestsJudged = 256;
    // Blocks a test of a flat group may open on the average before the
    // group is judged scattered whatever its size. Fewer turn groups of a
    // hundred blocks or less into trees that cost more to keep than they
    // spare (the parallel lock's).
    static constexpr uint32_t kScatteredBlocks = 24;
    // The same for groups of the finer keys: only models of many clocks
    // keep them, whose parts grow to thousands of zones, and their trees
    // open a few blocks a test (eight at FDDI 18, where flat groups of
    // hundreds of blocks opened fifty).
    static constexpr uint32_t kFineScatteredBlocks = 8;
    // Whether the covering tests counted opened so many blocks that a tree
    // would open fewer.
    static bool scattered(uint64_t opened, uint64_t tests, uint32_t blocks, KeyForm form) {
        const uint64_t bound =
            form == KeyForm::kFineSimulation ? kFineScatteredBlocks : kScatteredBlocks;
        return opened * 4 > tests * std::min<uint64_t>(blocks, 4 * bound);
    }
    static inline bool everyGroupATree = false;

    // Calls f with the group's key form as a constant (a
    // std::integral_constant), for the work that follows the form.
    template <typename F>
    decltype(auto) byForm(F&& f) const {
        switch (keyForm()) {
            case KeyForm::kInclusion:
                return f(std::integral_constant<KeyForm, KeyForm::kInclusion>{});
            case KeyForm::kSimulation:
                return f(std::integral_constant<KeyForm, KeyForm::kSimulation>{});
            default:
                return f(std::integral_constant<KeyForm, KeyForm::kFineSimulation>{});
        }
    }

    static bool isLeaf(uint32_t ref) { return (ref & kLeaf) != 0; }
    static uint32_t blockOf(uint32_t ref) { return ref & ~kLeaf; }

    // The least and the greatest value of each key over the members below
    // a node.
    struct KeyRange {
        ZoneKeys least;
        ZoneKeys greatest;

        void start(const ZoneKeys& keys) { least = greatest = keys; }
        template <KeyForm form>
        void widen(const ZoneKeys& keys) {
            widenKeys<form>(least, greatest, keys);
        }
        template <KeyForm form>
        void widen(const KeyRange& range) {
            widenKeys<form>(least, greatest, range.least);
            widenKeys<form>(least, greatest, range.greatest);
        }
        // The union with another range, either of which may hold nothing.
        template <KeyForm form>
        [[gnu::always_inline]] void unite(const KeyRange& range) {
            if constexpr (form == KeyForm::kInclusion) {
                using dbm_detail::Lanes;
                const Lanes low = dbm_detail::load_lanes(least.word);
                const Lanes high = dbm_detail::load_lanes(greatest.word);
                const Lanes otherLow = dbm_detail::load_lanes(range.least.word);
                const Lanes otherHigh = dbm_detail::load_lanes(range.greatest.word);
                dbm_detail::store_lanes(least.word, otherLow < low ? otherLow : low);
                dbm_detail::store_lanes(greatest.word, otherHigh > high ? otherHigh : high);
            } else {
                using dbm_detail::Lanes16;
                for (uint32_t half = 0; half < kKeyHalves<form>; ++half) {
                    Lanes16 low, high, otherLow, otherHigh;
                    std::memcpy(&low, least.word + 4 * half, sizeof low);
                    std::memcpy(&high, greatest.word + 4 * half, sizeof high);
                    std::memcpy(&otherLow, range.least.word + 4 * half, sizeof otherLow);
                    std::memcpy(&otherHigh, range.greatest.word + 4 * half, sizeof otherHigh);
                    low = otherLow < low ? otherLow : low;
                    high = otherHigh > high ? otherHigh : high;
                    std::memcpy(least.word + 4 * half, &low, sizeof low);
                    std::memcpy(greatest.word + 4 * half, &high, sizeof high);
                }
            }
        }
        // Whether each key lies between its least and greatest value: the
        // range is the same with a member with these keys.
        template <KeyForm form>
        bool holds(const ZoneKeys& keys) const {
            return storage::keysAtMost<form>(least, keys) &&
                   storage::keysAtMost<form>(keys, greatest);
        }
        // Whether each key lies strictly between its least and greatest
        // value: the range is the same without a member with these keys.
        template <KeyForm form>
        bool holdsWithin(const ZoneKeys& keys) const {
            return storage::keysStrictlyWithin<form>(keys, least, greatest);
        }
        // Whether some member may contain, or lie inside, a zone with these
        // keys.
        template <KeyForm form>
        bool mayHold(const ZoneKeys& keys) const {
            return storage::keysAtMost<form>(keys, greatest) ||
                   storage::keysAtMost<form>(least, keys);
        }
        // The same keys in the words of the form.
        template <KeyForm form>
        bool equals(const KeyRange& other) const {
            constexpr std::size_t kBytes = kKeyWords<form> * sizeof(int32_t);
            return std::memcmp(least.word, other.least.word, kBytes) == 0 &&
                   std::memcmp(greatest.word, other.greatest.word, kBytes) == 0;
        }
    };
    // A block: its parent node (kNone at the root and while free) and how
    // many of its places hold members (0 while free), from the first on.
    // The free blocks are marked in a mask (freeBits), so that a split can
    // take one near the block it splits.
    struct Leaf {
        uint32_t parent;
        uint32_t fill;
    };
    // An inner node: its two subtrees (a node's index, or a block's with
    // kLeaf), its parent (the next free node while free) and the split
    // that sends a new member down: to child[1] when its key number lane is
    // at least value.
    struct Node {
        uint32_t child[2];
        uint32_t parent;
        int32_t value;
        uint32_t lane;
    };
    struct Tree {
        uint32_t root;
        uint32_t freeNode;
        // Blocks in the tree.
        uint32_t leaves;
        // A block whose path grew too long, for makeRoom to rebalance.
        uint32_t deepLeaf;
        // Covering tests of a flat group since it last grew, and the
        // blocks they opened: whether the order members came in keeps the
        // ranges of its blocks narrow.
        uint32_t tests;
        uint32_t opened;
    };

    // Each slot is the index of a member plus one (0: empty), by zone hash,
    // linearly probed; capacity members (block b holds those from b * 16),
    // the tree's header, the leaves, the scale (the spread of each key over
    // the members when the tree was last built, which a split weighs each
    // key's spread by, in the form's words) and the members' keys in
    // capacity / kBlock key blocks follow, each found at once by a covering
    // test;
    // then, in a group of fewer than sixteen blocks the blocks' ranges
    // (kKeyWords least, then as many greatest words each), in a larger one
    // the levels of ranges, whose level 0 holds the blocks' ranges key by
    // key (a part of tens of thousands of zones keeps them once); then the
    // inner nodes (one fewer than the blocks) and the mask of free blocks.
    uint32_t* slots() const { return reinterpret_cast<uint32_t*>(members) - 2 * capacity; }
    uint32_t slotMask() const { return 2 * capacity - 1; }
    Tree& tree() const {
        return *reinterpret_cast<Tree*>(members + capacity);
    }
    Leaf* leafInfo() const {
        return reinterpret_cast<Leaf*>(&tree() + 1);
    }
    int32_t* scaleWords() const {
        return reinterpret_cast<int32_t*>(leafInfo() + capacity / kBlock);
    }
    template <KeyForm form>
    ZoneKeys scale() const {
        ZoneKeys keys{};
        std::memcpy(keys.word, scaleWords(), kKeyWords<form> * sizeof(int32_t));
        return keys;
    }
    template <KeyForm form>
    void keepScale(const ZoneKeys& keys) {
        std::memcpy(scaleWords(), keys.word, kKeyWords<form> * sizeof(int32_t));
    }
    template <KeyForm form>
    KeyBlockFor<form>* keyBlocks() const {
        return reinterpret_cast<KeyBlockFor<form>*>(scaleWords() + kKeyWords<form>);
    }
    // What follows the ranges: the inner nodes, then the mask.
    template <KeyForm form>
    Node* nodesAs() const {
        const Levels at = levels();
        return reinterpret_cast<Node*>(
            reinterpret_cast<int32_t*>(pairsOfBlocks<form>() + 2 * levelPairs(at)) +
            2 * kKeyWords<form> * levelRanges(at));
    }
    Node* nodes() const {
        return byForm([&](auto form) { return nodesAs<decltype(form)::value>(); });
    }
    uint32_t* freeBits() const {
        return reinterpret_cast<uint32_t*>(nodes() + capacity / kBlock - 1);
    }
    // The words of the blocks' ranges.
    template <KeyForm form>
    int32_t* rangeWords() const {
        return reinterpret_cast<int32_t*>(keyBlocks<form>() + capacity / kBlock);
    }

  public:
    // The levels of ranges. Level 0 holds the ranges of the blocks again,
    // sixteen to a pair of key blocks (the least keys, then the greatest),
    // so that a state's keys are compared with sixteen ranges at once;
    // each level above holds, sixteen to a pair, the ranges of the pairs
    // of the level below, as long as that has kLevelFrom pairs or more.
    // A covering test then compares a state's keys with a pair or two at
    // the top and goes down only where a range may hold a candidate: the
    // ranges it compares follow the blocks that may hold one, not every
    // block of the group. A range above is kept with its own entries
    // (rangeAt) too, for the upkeep.
    static constexpr uint32_t kLevels = 4;
    static constexpr uint32_t kLevelFrom = 8;
    struct Levels {
        uint32_t count;
        // Entries and pairs of each level, and where its pairs and, above
        // level 0, its ranges start (in key blocks and in ranges after the
        // pairs of every level).
        uint32_t entries[kLevels];
        uint32_t pairs[kLevels];
        uint32_t firstPair[kLevels];
        uint32_t firstRange[kLevels];
    };
    static Levels levelsFor(uint32_t blocks) {
        Levels at{};
        if (blocks < kBlock) return at;
        uint32_t entries = blocks;
        uint32_t pairsSoFar = 0;
        uint32_t rangesSoFar = 0;
        while (at.count < kLevels) {
            const uint32_t level = at.count++;
            at.entries[level] = entries;
            at.pairs[level] = (entries + kBlock - 1) / kBlock;
            at.firstPair[level] = pairsSoFar;
            at.firstRange[level] = rangesSoFar;
            pairsSoFar += at.pairs[level];
            if (level > 0) rangesSoFar += entries;
            if (at.pairs[level] < kLevelFrom) break;
            entries = at.pairs[level];
        }
        return at;
    }
    // Key blocks and ranges that the levels take.
    static uint32_t levelPairs(const Levels& at) {
        return at.count == 0 ? 0 : at.firstPair[at.count - 1] + at.pairs[at.count - 1];
    }
    static uint32_t levelRanges(const Levels& at) {
        return at.count <= 1 ? 0 : at.firstRange[at.count - 1] + at.entries[at.count - 1];
    }
    // Words of the mask of free blocks, one bit a block.
    static uint32_t freeWords(uint32_t blocks) { return (blocks + 31) / 32; }

  private:
    Levels levels() const { return levelsFor(capacity / kBlock); }
    // The least keys of pair p of a level; the greatest follow. Level 0's
    // come first.
    template <KeyForm form>
    KeyBlockFor<form>* pairAt(const Levels& at, uint32_t level, uint32_t p) const {
        return pairsOfBlocks<form>() + 2 * (at.firstPair[level] + p);
    }
    // Whether the blocks' ranges are kept apart from the levels.
    bool rangesApart() const {
        return capacity < kBlock * kBlock;
    }
    template <KeyForm form>
    KeyBlockFor<form>* pairsOfBlocks() const {
        return reinterpret_cast<KeyBlockFor<form>*>(
            rangeWords<form>() + (rangesApart() ? 2 * kKeyWords<form> * (capacity / kBlock) : 0));
    }
    // The words of range entry of a level above 0.
    template <KeyForm form>
    int32_t* rangeWordsAt(const Levels& at, uint32_t level, uint32_t entry) const {
        return reinterpret_cast<int32_t*>(pairsOfBlocks<form>() + 2 * levelPairs(at)) +
               2 * kKeyWords<form> * (at.firstRange[level] + entry);
    }
    template <KeyForm form>
    [[gnu::always_inline]] static KeyRange rangeIn(const int32_t* words) {
        KeyRange range;
        std::memcpy(range.least.word, words, kKeyWords<form> * sizeof(int32_t));
        std::memcpy(range.greatest.word, words + kKeyWords<form>,
                    kKeyWords<form> * sizeof(int32_t));
        return range;
    }
    template <KeyForm form>
    [[gnu::always_inline]] static void keepRange(int32_t* words, const KeyRange& range) {
        std::memcpy(words, range.least.word, kKeyWords<form> * sizeof(int32_t));
        std::memcpy(words + kKeyWords<form>, range.greatest.word,
                    kKeyWords<form> * sizeof(int32_t));
    }
    // The range of entry of a level, and the same set alone.
    template <KeyForm form>
    KeyRange rangeAt(const Levels& at, uint32_t level, uint32_t entry) const {
        if (level == 0) return rangeOf<form>(entry);
        return rangeIn<form>(rangeWordsAt<form>(at, level, entry));
    }
    template <KeyForm form>
    void keepRangeAt(const Levels& at, uint32_t level, uint32_t entry, const KeyRange& range) {
        if (level == 0) {
            keepRangeOf<form>(entry, range);
        } else {
            keepRange<form>(rangeWordsAt<form>(at, level, entry), range);
        }
    }

    // The range of a block's keys, and the same set (in the levels too
    // where they hold it).
    template <KeyForm form>
    [[gnu::always_inline]] KeyRange rangeOf(uint32_t block) const {
        if (rangesApart()) return rangeIn<form>(rangeWords<form>() + 2 * kKeyWords<form> * block);
        const KeyBlockFor<form>* const pair = pairsOfBlocks<form>() + 2 * (block / kBlock);
        return {pair[0].template get<form>(block % kBlock),
                pair[1].template get<form>(block % kBlock)};
    }
    template <KeyForm form>
    [[gnu::always_inline]] void keepRangeOf(uint32_t block, const KeyRange& range) {
        if (rangesApart()) {
            keepRange<form>(rangeWords<form>() + 2 * kKeyWords<form> * block, range);
            return;
        }
        KeyBlockFor<form>* const pair = pairsOfBlocks<form>() + 2 * (block / kBlock);
        pair[0].template set<form>(block % kBlock, range.least);
        pair[1].template set<form>(block % kBlock, range.greatest);
    }
    // Sets a block's range, and the ranges above it that it changes.
    template <KeyForm form>
    void setRange(uint32_t block, const KeyRange& range);
    // Widens a block's range, and the ranges above it, by a member's keys.
    template <KeyForm form>
    void widenRange(uint32_t block, const ZoneKeys& keys);
    // Sets a range of a level and its keys in the level's pair, alone.
    template <KeyForm form>
    void putRange(const Levels& at, uint32_t level, uint32_t entry, const KeyRange& range) {
        keepRange<form>(rangeWordsAt<form>(at, level, entry), range);
        KeyBlockFor<form>* const pair = pairAt<form>(at, level, entry / kBlock);
        pair[0].template set<form>(entry % kBlock, range.least);
        pair[1].template set<form>(entry % kBlock, range.greatest);
    }
    // Works out every level above the blocks' from the blocks' ranges.
    template <KeyForm form>
    void rebuildLevels();
    // Ranges that hold no keys, for free blocks.
    template <KeyForm form>
    static KeyRange emptyRange();
    uint32_t& parentOf(uint32_t ref) const {
        return isLeaf(ref) ? leafInfo()[blockOf(ref)].parent : nodes()[ref].parent;
    }

    template <KeyForm form, typename Visit>
    [[gnu::always_inline]] bool candidates(const ZoneKeys& keys, Visit& visit) {
        // A visit leaves the group as it is.
        const KeyBlockFor<form>* const blockKeys = keyBlocks<form>();
        const Leaf* const leaves = leafInfo();
        Tree& counts = tree();
        if (++counts.tests == kTestsKept) {
            // The recent tests tell.
            counts.tests /= 2;
            counts.opened /= 2;
        }
        // Inlined where it is called: out of line, each block opened costs
        // a call that saves and restores six registers, which on a model of
        // many small parts is as much as the walk to the block.
        auto offer = [&](uint32_t block) __attribute__((always_inline)) {
            ++counts.opened;
            const KeyBlockFor<form>& held = blockKeys[block];
            // Places beyond the fill hold stale keys.
            uint32_t open = held.template mayRelate<form>(keys) & ((1u << leaves[block].fill) - 1);
            for (; open != 0; open &= open - 1) {
                const uint32_t k = static_cast<uint32_t>(__builtin_ctz(open));
                const GroupEntry& member = members[block * kBlock + k];
                GroupMember offered;
                offered.entry = member.entry;
                held.template load<form>(k, offered.keys);
                offered.zoneHash = member.zoneHash;
                offered.slot = 0;
                if (visit(offered)) return true;
            }
            return false;
        };
        const uint32_t blocks = capacity / kBlock;
        if (blocks < kBlock) {
            // A small group's ranges one by one, kept apart from levels it
            // does not have.
            const int32_t* const range = rangeWords<form>();
            for (uint32_t block = 0; block < blocks; ++block) {
                if (rangeIn<form>(range + 2 * kKeyWords<form> * block)
                        .template mayHold<form>(keys) &&
                    offer(block)) {
                    return true;
                }
            }
            return false;
        }
        if (blocks < kBlock * kLevelFrom) {
            // Level 0 alone.
            const KeyBlockFor<form>* const pair = pairsOfBlocks<form>();
            for (uint32_t p = 0; p < blocks / kBlock; ++p) {
                uint32_t open =
                    KeyBlockFor<form>::template mayHold<form>(pair[2 * p], pair[2 * p + 1], keys);
                for (; open != 0; open &= open - 1) {
                    if (offer(p * kBlock + static_cast<uint32_t>(__builtin_ctz(open)))) return true;
                }
            }
            return false;
        }
        const Levels at = levels();
        const uint32_t top = at.count - 1;
        for (uint32_t p = 0; p < at.pairs[top]; ++p) {
            if (top == 0 ? offerBelow<form>(at, p, keys, offer)
                         : descend<form>(at, top, p, keys, offer)) {
                return true;
            }
        }
        return false;
    }
    // The entries of pair p of a level whose ranges may hold a candidate:
    // free blocks have ranges that hold nothing (a free block that passes
    // has no member to offer), and the places beyond a level's last entry
    // are none.
    template <KeyForm form>
    [[gnu::always_inline]] uint32_t openIn(const Levels& at, uint32_t level, uint32_t p,
                                           const ZoneKeys& keys) const {
        const KeyBlockFor<form>* const pair = pairAt<form>(at, level, p);
        const uint32_t open = KeyBlockFor<form>::template mayHold<form>(pair[0], pair[1], keys);
        const uint32_t beyond = at.entries[level] - p * kBlock;
        return beyond < kBlock ? open & ((1u << beyond) - 1) : open;
    }
    // Offers the members of the blocks of pair p of level 0 that may hold
    // a candidate.
    template <KeyForm form, typename Offer>
    [[gnu::always_inline]] bool offerBelow(const Levels& at, uint32_t p, const ZoneKeys& keys,
                                           Offer& offer) const {
        for (uint32_t open = openIn<form>(at, 0, p, keys); open != 0; open &= open - 1) {
            if (offer(p * kBlock + static_cast<uint32_t>(__builtin_ctz(open)))) return true;
        }
        return false;
    }
    // The same below pair p of a level above 0.
    template <KeyForm form, typename Offer>
    [[gnu::noinline]] bool descend(const Levels& at, uint32_t level, uint32_t p,
                                   const ZoneKeys& keys, Offer& offer) const {
        for (uint32_t open = openIn<form>(at, level, p, keys); open != 0; open &= open - 1) {
            const uint32_t entry = p * kBlock + static_cast<uint32_t>(__builtin_ctz(open));
            if (level == 1 ? offerBelow<form>(at, entry, keys, offer)
                           : descend<form>(at, level - 1, entry, keys, offer)) {
                return true;
            }
        }
        return false;
    }
#ifndef NDEBUG
    uint32_t offeredThroughRanges(const ZoneKeys& keys);
    uint32_t offeredByScan(const ZoneKeys& keys) const;
#endif

    // The keys of member k.
    template <KeyForm form>
    ZoneKeys keysAt(uint32_t k) const {
        return keyBlocks<form>()[k / kBlock].template get<form>(k % kBlock);
    }
    template <KeyForm form>
    void insert(const GroupMember& member);
    // Puts the member in the next place of a block with room, widening the
    // block's range.
    template <KeyForm form>
    void fillNext(uint32_t block, const GroupMember& member);
    template <KeyForm form>
    void eraseAt(uint32_t k);
    template <KeyForm form>
    void eraseFlat(uint32_t k);
    // Whether the group keeps its members in the order they came (not a
    // tree).
    bool flat() const { return tree().root == kNone; }
    // A block near the given full one with room for a member.
    uint32_t blockWithRoom(uint32_t full) const;
    // Shares a full block's members and the one that does not fit with its
    // sibling block, when that has room and the keys allow a split; true
    // then.
    template <KeyForm form>
    bool share(uint32_t block, const GroupMember& member);
    // Splits a full block in two with the member that does not fit.
    template <KeyForm form>
    void split(uint32_t block, const GroupMember& member);
    // Writes members into a block from its first place on, each found
    // again under its slot (or, with kNone, given a slot), and works out
    // the block's range.
    template <KeyForm form>
    void fillBlock(uint32_t block, const GroupMember* from, uint32_t n);
    // Gathers the members of a block, each with the slot that holds it.
    template <KeyForm form>
    uint32_t gather(uint32_t block, GroupMember* into) const;
    // Takes a block out of the tree (its sibling takes its parent's place)
    // and frees it and the parent.
    template <KeyForm form>
    void unlinkLeaf(uint32_t block);
    // Merges a block that lost a member with its sibling block when the two
    // fit in one with room to spare.
    template <KeyForm form>
    void mergeIfSparse(uint32_t block);
    template <KeyForm form>
    void rebalanceAs(std::vector<GroupMember>& regrouping);
    void rebalance(std::vector<GroupMember>& regrouping);
    // Builds a balanced subtree of free blocks (each taken by place()) and
    // nodes over members, so many to a block but the last.
    template <KeyForm form, typename Place>
    uint32_t build(GroupMember* first, GroupMember* last, uint32_t parent, uint32_t fill,
                   Place& place);
    // The blocks below a node, and the deepest path a tree of so many
    // blocks may have.
    uint32_t leavesBelow(uint32_t ref) const;
    template <KeyForm form>
    bool wellFormedAs() const;
    template <KeyForm form>
    bool levelsWellFormed() const;
    static uint32_t deepestFor(uint32_t leaves);
    // Takes a free block, near the given one where one is free.
    uint32_t takeLeaf(uint32_t near);
    uint32_t takeNode();
    template <KeyForm form>
    void freeLeaf(uint32_t block);
    void freeNode(uint32_t node);
    // Replaces the reference to old in its parent (or at the root).
    void replaceChild(uint32_t parent, uint32_t old, uint32_t now);

    // Moves a full group into twice its memory, as it is.
    void grow(DataAllocator& memory);
    // Lays out new memory of so many blocks, all free, with an empty
    // block at the root of a tree, or none for a flat group.
    void startTree(uint32_t* words, uint32_t blocks, bool asTree);
    // Moves the members into new memory of so many blocks, as a balanced
    // tree of full blocks.
    void regroup(DataAllocator& memory, uint32_t blocks, std::vector<GroupMember>& regrouping);
    // The slot that holds member k (by its index plus one).
    uint32_t slotOf(uint32_t k) const;
    void insertSlot(uint32_t k);
    void eraseSlot(uint32_t slot);

    DiscreteHandle locationVector;
    DiscreteHandle variableVector;
    dbm_simulation_keys_t base;
    uint32_t count;
    uint32_t capacity;
    // Twice as many slots as members fit, then capacity members and the
    // rest of the tree, in one block of memory. Where each array starts
    // follows from the capacity, so the header, which every part with many
    // zones keeps, holds only where the members start.
    GroupEntry* members;
};

}  // namespace storage

#endif
