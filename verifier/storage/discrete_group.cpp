#include "verifier/storage/discrete_group.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <new>

#include "verifier/storage/pool_words.h"

namespace storage {

namespace {

constexpr uint32_t kBlock = DiscreteGroup::kBlock;
constexpr uint32_t kMemberWords = wordsOf<GroupEntry>();
// The header finds the arrays by the sizes of their elements.
static_assert(kMemberWords * sizeof(uint32_t) == sizeof(GroupEntry));
// Every discrete part with many zones keeps a header: on a model with many
// such parts each word of it is a word per state or two.
static_assert(sizeof(DiscreteGroup) <= 80);
// Member blocks beyond this many words are the allocator's large blocks: a
// pool holds only so much, and a block given back waits on its free list
// for a group of just its size.
constexpr uint32_t kLargestPooledWords = 1 << 16;
constexpr uint32_t kLeafWords = 2;
constexpr uint32_t kNodeWords = 5;
constexpr uint32_t kTreeWords = 6;

uint32_t keyWordsOf(KeyForm form) {
    return form == KeyForm::kFineSimulation ? kKeyWords<KeyForm::kFineSimulation>
                                            : kKeyWords<KeyForm::kSimulation>;
}

uint32_t wordsFor(uint32_t capacity, KeyForm form) {
    const uint32_t blocks = capacity / kBlock;
    const uint32_t keyWords = keyWordsOf(form);
    // The levels of ranges only from sixteen blocks on.
    const DiscreteGroup::Levels levels = DiscreteGroup::levelsFor(blocks);
    return 2 * capacity + capacity * kMemberWords +
           (blocks + 2 * DiscreteGroup::levelPairs(levels)) * keyWords * kBlock +
           ((blocks < kBlock ? blocks : 0) + DiscreteGroup::levelRanges(levels)) * 2 * keyWords +
           blocks * (kLeafWords + kNodeWords) - kNodeWords + kTreeWords + keyWords +
           DiscreteGroup::freeWords(blocks);
}

uint32_t* allocateWords(DataAllocator& memory, uint32_t words) {
    if (words > kLargestPooledWords) return memory.allocateLarge(words);
    return allocateEven(memory, words);
}

void deallocateWords(DataAllocator& memory, uint32_t* block, uint32_t words) {
    if (words > kLargestPooledWords) {
        memory.deallocateLarge(block);
    } else {
        deallocateEven(memory, block, words);
    }
}

template <KeyForm form>
constexpr uint32_t kLanes = kKeyLanes<form>;

// Key number lane of a member, widened.
template <KeyForm form>
int64_t laneOf(const ZoneKeys& keys, uint32_t lane) {
    if constexpr (form == KeyForm::kInclusion) {
        return keys.word[lane];
    } else {
        int16_t parts[kLanes<form>];
        std::memcpy(parts, keys.word, sizeof parts);
        return parts[lane];
    }
}

// Every key at the given value.
template <KeyForm form>
ZoneKeys everyKey(int32_t value) {
    ZoneKeys keys{};
    if constexpr (form == KeyForm::kInclusion) {
        std::fill(keys.word, keys.word + 4, value);
    } else {
        int16_t parts[kLanes<form>];
        std::fill(parts, parts + kLanes<form>, static_cast<int16_t>(value));
        std::memcpy(keys.word, parts, sizeof parts);
    }
    return keys;
}

// The key on which members spread furthest for its scale, the spread of
// that key over the whole group: keys of different columns spread over
// different widths, and a split on the widest in its own units would leave
// the narrow ones unsplit, and the blocks' ranges wide in them.
template <KeyForm form>
uint32_t widestLane(const ZoneKeys& least, const ZoneKeys& greatest, const ZoneKeys& scale,
                    int64_t& spread) {
    uint32_t lane = 0;
    int64_t laneScale = 1;
    spread = -1;
    for (uint32_t l = 0; l < kLanes<form>; ++l) {
        const int64_t width = laneOf<form>(greatest, l) - laneOf<form>(least, l);
        const int64_t unit = std::max<int64_t>(laneOf<form>(scale, l), 1);
        if (spread < 0 || width * laneScale > spread * unit) {
            spread = width;
            lane = l;
            laneScale = unit;
        }
    }
    return lane;
}

// The spread of each key between least and greatest, for widestLane.
template <KeyForm form>
ZoneKeys spreadOf(const ZoneKeys& least, const ZoneKeys& greatest) {
    ZoneKeys scale{};
    if constexpr (form == KeyForm::kInclusion) {
        for (uint32_t l = 0; l < 4; ++l) {
            scale.word[l] = static_cast<int32_t>(
                std::min<int64_t>(laneOf<form>(greatest, l) - laneOf<form>(least, l), INT32_MAX));
        }
    } else {
        int16_t parts[kLanes<form>];
        for (uint32_t l = 0; l < kLanes<form>; ++l) {
            parts[l] = static_cast<int16_t>(
                std::min<int64_t>(laneOf<form>(greatest, l) - laneOf<form>(least, l), INT16_MAX));
        }
        std::memcpy(scale.word, parts, sizeof parts);
    }
    return scale;
}

}  // namespace

template <KeyForm form>
DiscreteGroup::KeyRange DiscreteGroup::emptyRange() {
    if constexpr (form == KeyForm::kInclusion) {
        return {everyKey<form>(INT32_MAX), everyKey<form>(INT32_MIN)};
    } else {
        return {everyKey<form>(INT16_MAX), everyKey<form>(INT16_MIN)};
    }
}

namespace {

// Whether removing a range from those a range above is the union of leaves
// that union as it was: no key of it reaches the union's least or
// greatest.
template <KeyForm form>
bool strictlyInside(const ZoneKeys& least, const ZoneKeys& greatest, const ZoneKeys& aboveLeast,
                    const ZoneKeys& aboveGreatest) {
    dbm_detail::Lanes outside =
        ~(exceeding<form>(least, aboveLeast) & exceeding<form>(aboveGreatest, greatest));
    if constexpr (kKeyHalves<form> == 2) {
        outside |=
            ~(exceeding<form>(least, aboveLeast, 1) & exceeding<form>(aboveGreatest, greatest, 1));
    }
#if defined(__SSE2__)
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(outside)) == 0;
#else
    return !dbm_detail::any_lane(outside);
#endif
}

}  // namespace

template <KeyForm form>
void DiscreteGroup::setRange(uint32_t block, const KeyRange& range) {
    if (capacity < kBlock * kBlock) {
        keepRangeOf<form>(block, range);
        return;
    }
    KeyRange left = rangeOf<form>(block);
    KeyRange now = range;
    uint32_t entry = block;
    keepRangeOf<form>(block, range);
    if (capacity < kBlock * kBlock * kLevelFrom) return;
    const Levels at = levels();
    for (uint32_t level = 1; level < at.count; ++level) {
        const uint32_t above = entry / kBlock;
        const KeyRange was = rangeAt<form>(at, level, above);
        KeyRange changed;
        if (strictlyInside<form>(left.least, left.greatest, was.least, was.greatest)) {
            // The range that changed reached no edge of the one above: that
            // stays as it was unless the new one reaches beyond it, as a
            // member that comes most often does not.
            if (storage::keysAtMost<form>(was.least, now.least) &&
                storage::keysAtMost<form>(now.greatest, was.greatest)) {
                return;
            }
            changed = was;
            changed.template unite<form>(now);
        } else {
            const uint32_t last = std::min(at.entries[level - 1], (above + 1) * kBlock);
            changed = emptyRange<form>();
            for (uint32_t e = above * kBlock; e < last; ++e) {
                changed.template unite<form>(rangeAt<form>(at, level - 1, e));
            }
            if (changed.template equals<form>(was)) return;
        }
        left = was;
        now = changed;
        entry = above;
        putRange<form>(at, level, entry, now);
    }
}

template <KeyForm form>
void DiscreteGroup::widenRange(uint32_t block, const ZoneKeys& keys) {
    // A union only grows: each range above takes the keys in as the
    // block's does, and the first that holds them already ends the walk,
    // as it does for most members that come.
    KeyRange range = rangeOf<form>(block);
    if (range.template holds<form>(keys)) return;
    range.template widen<form>(keys);
    keepRangeOf<form>(block, range);
    if (capacity < kBlock * kBlock * kLevelFrom) return;
    const Levels at = levels();
    uint32_t entry = block;
    for (uint32_t level = 1; level < at.count; ++level) {
        entry /= kBlock;
        KeyRange above = rangeAt<form>(at, level, entry);
        if (above.template holds<form>(keys)) return;
        above.template widen<form>(keys);
        putRange<form>(at, level, entry, above);
    }
}

template <KeyForm form>
void DiscreteGroup::rebuildLevels() {
    const Levels at = levels();
    for (uint32_t level = 0; level < at.count; ++level) {
        for (uint32_t entry = 0; entry < at.pairs[level] * kBlock; ++entry) {
            KeyRange range = emptyRange<form>();
            if (level == 0) {
                range = rangeOf<form>(entry);
            } else if (entry < at.entries[level]) {
                const uint32_t last = std::min(at.entries[level - 1], (entry + 1) * kBlock);
                for (uint32_t e = entry * kBlock; e < last; ++e) {
                    range.template unite<form>(rangeAt<form>(at, level - 1, e));
                }
            }
            // The places beyond a level's entries hold nothing.
            if (level == 0) continue;
            KeyBlockFor<form>* const pair = pairAt<form>(at, level, entry / kBlock);
            pair[0].template set<form>(entry % kBlock, range.least);
            pair[1].template set<form>(entry % kBlock, range.greatest);
            if (entry < at.entries[level])
                keepRange<form>(rangeWordsAt<form>(at, level, entry), range);
        }
    }
}

uint32_t DiscreteGroup::deepestFor(uint32_t leaves) {
    // Twice the depth of a balanced tree, and some: a rebuilt path then
    // takes many splits to grow too long again.
    return 2 * static_cast<uint32_t>(std::bit_width(leaves)) + 2;
}

DiscreteGroup* DiscreteGroup::create(DataAllocator& memory, uint32_t hash, DiscreteHandle locations,
                                     DiscreteHandle variables, KeyForm form) {
    uint32_t* const words = allocateWords(memory, wordsFor(kBlock, form));
    DiscreteGroup* group;
    try {
        group = new (allocateEven(memory, wordsOf<DiscreteGroup>())) DiscreteGroup;
    } catch (...) {
        deallocateWords(memory, words, wordsFor(kBlock, form));
        throw;
    }
    group->next = nullptr;
    group->hash = hash;
    switch (form) {
        case KeyForm::kInclusion:
            group->flags = kGroup;
            break;
        case KeyForm::kSimulation:
            group->flags = kGroup | kSimulationKeys;
            break;
        case KeyForm::kFineSimulation:
            group->flags = kGroup | kSimulationKeys | kFineKeys;
            break;
    }
    group->locationVector = locations;
    group->variableVector = variables;
    group->base = {};
    group->count = 0;
    group->startTree(words, 1, false);
    return group;
}

void DiscreteGroup::destroy(DataAllocator& memory, DiscreteGroup* group) {
    deallocateWords(memory, group->slots(), wordsFor(group->capacity, group->keyForm()));
    deallocateEven(memory, reinterpret_cast<uint32_t*>(group), wordsOf<DiscreteGroup>());
}

void DiscreteGroup::startTree(uint32_t* words, uint32_t blocks, bool asTree) {
    static_assert(sizeof(Leaf) == kLeafWords * sizeof(uint32_t));
    static_assert(sizeof(Node) == kNodeWords * sizeof(uint32_t));
    static_assert(sizeof(Tree) == kTreeWords * sizeof(uint32_t));
    capacity = blocks * kBlock;
    members = reinterpret_cast<GroupEntry*>(words + 2 * capacity);
    std::fill(slots(), slots() + 2 * capacity, 0u);
    Tree& now = tree();
    now = {kNone, kNone, 0, kNone, 0, 0};
    byForm([&](auto form) {
        keepScale<form>(ZoneKeys{});
        for (uint32_t b = 0; b < blocks; ++b) keepRangeOf<form>(b, emptyRange<form>());
        rebuildLevels<form>();
    });
    std::fill(leafInfo(), leafInfo() + blocks, Leaf{kNone, 0});
    std::fill(freeBits(), freeBits() + freeWords(blocks), 0u);
    for (uint32_t b = 0; b < blocks; ++b) freeBits()[b / 32] |= 1u << (b % 32);
    for (uint32_t node = blocks - 1; node-- > 0;) {
        nodes()[node].parent = now.freeNode;
        now.freeNode = node;
    }
    if (!asTree) return;
    now.root = takeLeaf(0) | kLeaf;
    leafInfo()[blockOf(now.root)].parent = kNone;
}

void DiscreteGroup::regroup(DataAllocator& memory, uint32_t blocks,
                            std::vector<GroupMember>& regrouping) {
    // Room first, then the members into it: a failure leaves the group as
    // it was.
    regrouping.reserve(count);
    uint32_t* const words = allocateWords(memory, wordsFor(blocks * kBlock, keyForm()));
    regrouping.clear();
    byForm([&](auto form) {
        forEachMember([&](const GroupEntry& member) {
            const auto k = static_cast<uint32_t>(&member - members);
            regrouping.push_back({member.entry, keysAt<form>(k), member.zoneHash, kNone});
        });
    });
    deallocateWords(memory, slots(), wordsFor(capacity, keyForm()));
    startTree(words, blocks, true);
    if (regrouping.empty()) return;
    // The root's empty block goes back, for the tree to be built anew.
    Tree& now = tree();
    freeBits()[blockOf(now.root) / 32] |= 1u << (blockOf(now.root) % 32);
    --now.leaves;
    GroupMember* const first = regrouping.data();
    GroupMember* const last = first + regrouping.size();
    // Blocks seven eighths full: the members that come next fill them
    // before they split. The blocks lie in the tree's order, spread evenly
    // over the memory, so that each sixteen blocks, whose ranges a level
    // above unites, hold zones whose keys lie close together and keep free
    // blocks for the splits among them.
    KeyRange all{first->keys, first->keys};
    byForm([&](auto form) {
        for (const GroupMember* m = first + 1; m != last; ++m) all.widen<form>(m->keys);
        keepScale<form>(spreadOf<form>(all.least, all.greatest));
    });
    constexpr uint32_t kFill = kBlock * 7 / 8;
    const auto leaves = static_cast<uint32_t>((regrouping.size() + kFill - 1) / kFill);
    uint32_t built = 0;
    auto spread = [&] {
        const auto block = static_cast<uint32_t>(uint64_t{built++} * blocks / leaves);
        freeBits()[block / 32] &= ~(1u << (block % 32));
        ++tree().leaves;
        return block;
    };
    byForm([&](auto form) { now.root = build<form>(first, last, kNone, kFill, spread); });
}

void DiscreteGroup::grow(DataAllocator& memory) {
    // A full group: its blocks and nodes stay where they are, the new ones
    // come free after them.
    const uint32_t blocks = capacity / kBlock;
    const KeyForm form = keyForm();
    uint32_t* const words = allocateWords(memory, wordsFor(2 * capacity, form));
    const GroupEntry* const heldMembers = members;
    uint32_t* const heldWords = slots();
    // The keys, and the blocks' ranges (apart or in level 0 of the
    // levels), as words.
    const uint32_t keyWords = keyWordsOf(form);
    const bool heldApart = rangesApart();
    const auto* const heldKeys = reinterpret_cast<const uint32_t*>(
        byForm([&](auto f) -> const void* { return keyBlocks<f>(); }));
    const auto* const heldRanges = reinterpret_cast<const int32_t*>(
        byForm([&](auto f) -> const void* { return rangeWords<f>(); }));
    const Leaf* const heldLeaves = leafInfo();
    const Node* const heldNodes = nodes();
    const Tree held = tree();
    const ZoneKeys heldScale = byForm([&](auto f) { return scale<f>(); });
    const uint32_t* const heldFree = freeBits();
    capacity *= 2;
    members = reinterpret_cast<GroupEntry*>(words + 2 * capacity);
    std::copy(heldMembers, heldMembers + blocks * kBlock, members);
    std::copy(heldLeaves, heldLeaves + blocks, leafInfo());
    std::copy(heldNodes, heldNodes + blocks - 1, nodes());
    Tree& now = tree();
    now = held;
    std::fill(freeBits(), freeBits() + freeWords(2 * blocks), 0u);
    std::copy(heldFree, heldFree + freeWords(blocks), freeBits());
    byForm([&](auto f) {
        keepScale<f>(heldScale);
        std::memcpy(static_cast<void*>(keyBlocks<f>()), heldKeys,
                    blocks * kBlock * keyWords * sizeof(uint32_t));
        using Block = KeyBlockFor<f>;
        const auto* const heldPairs = reinterpret_cast<const Block*>(heldRanges);
        for (uint32_t b = 0; b < blocks; ++b) {
            const KeyRange range =
                heldApart ? rangeIn<f>(heldRanges + 2 * keyWords * b)
                          : KeyRange{heldPairs[2 * (b / kBlock)].template get<f>(b % kBlock),
                                     heldPairs[2 * (b / kBlock) + 1].template get<f>(b % kBlock)};
            keepRangeOf<f>(b, range);
        }
        for (uint32_t b = blocks; b < 2 * blocks; ++b) keepRangeOf<f>(b, emptyRange<f>());
        rebuildLevels<f>();
    });
    std::fill(leafInfo() + blocks, leafInfo() + 2 * blocks, Leaf{kNone, 0});
    for (uint32_t b = blocks; b < 2 * blocks; ++b) freeBits()[b / 32] |= 1u << (b % 32);
    for (uint32_t node = 2 * blocks - 1; node-- > blocks - 1;) {
        nodes()[node].parent = now.freeNode;
        now.freeNode = node;
    }
    std::fill(slots(), slots() + 2 * capacity, 0u);
    forEachMember([&](const GroupEntry& member) {
        insertSlot(static_cast<uint32_t>(&member - members));
    });
    deallocateWords(memory, heldWords, wordsFor(blocks * kBlock, form));
}

void DiscreteGroup::makeRoom(DataAllocator& memory, std::vector<GroupMember>& regrouping) {
    const uint32_t blocks = capacity / kBlock;
    if (count == capacity) {
        // A tree from kTreeBlocks blocks on, its blocks built around the
        // keys of the members so far, when the covering tests were
        // scattered.
        const bool scatteredSoFar = scattered(tree().opened, tree().tests, blocks, keyForm());
        tree().tests = 0;
        tree().opened = 0;
        if (flat() && ((2 * blocks >= kTreeBlocks && scatteredSoFar) || everyGroupATree)) {
            regroup(memory, 2 * blocks, regrouping);
        } else {
            grow(memory);
        }
    } else if (flat()) {
        // A flat group large enough is judged every so many tests, as the
        // order its zones come in may change.
        if (blocks >= kTreeBlocks && tree().tests >= kTestsJudged) {
            const bool scatteredSoFar = scattered(tree().opened, tree().tests, blocks, keyForm());
            tree().tests = 0;
            tree().opened = 0;
            if (scatteredSoFar)
                regroup(memory, 4 * count <= 3 * capacity ? blocks : 2 * blocks, regrouping);
        }
    } else if (blocks >= 8 && 4 * tree().leaves < blocks) {
        // A part's zones come and go in waves: the blocks of a wave gone by
        // would otherwise stay with it.
        regroup(memory, std::bit_ceil(2 * ((count + kBlock) / kBlock)), regrouping);
    } else if (tree().leaves == blocks) {
        // Without a free block a full block could only pass its new member
        // to one whose keys lie elsewhere, which widens that block's
        // ranges: rebuilt, in its own memory while no more than thirteen
        // sixteenths of its places hold members, in twice that otherwise.
        // A tree rebuilt in twice its memory at five eighths kept about
        // two and a half places a member, where a flat group keeps one and
        // a third.
        regroup(memory, 16 * count > 13 * capacity ? 2 * blocks : blocks, regrouping);
    } else if (tree().deepLeaf != kNone) {
        rebalance(regrouping);
    }
}

uint32_t DiscreteGroup::takeLeaf(uint32_t near) {
    // A free block among the sixteen of the given one, whose ranges a
    // level above unites, else the nearest free one: the blocks of a
    // subtree then stay together.
    uint32_t* const bits = freeBits();
    const uint32_t words = freeWords(capacity / kBlock);
    const uint32_t at = near / 32;
    const uint32_t half = 0xffffu << (near % 32 & 16);
    uint32_t word = at;
    uint32_t free = bits[at] & half;
    if (free == 0) free = bits[at];
    for (uint32_t step = 1; free == 0; ++step) {
        // makeRoom leaves a free block.
        assert(step < words && "no free block");
        if (at + step < words && bits[at + step] != 0) {
            word = at + step;
        } else if (step <= at && bits[at - step] != 0) {
            word = at - step;
        } else {
            continue;
        }
        free = bits[word];
    }
    const uint32_t block = word * 32 + static_cast<uint32_t>(__builtin_ctz(free));
    bits[word] &= ~(1u << (block % 32));
    ++tree().leaves;
    return block;
}

uint32_t DiscreteGroup::takeNode() {
    Tree& t = tree();
    const uint32_t node = t.freeNode;
    t.freeNode = nodes()[node].parent;
    return node;
}

template <KeyForm form>
void DiscreteGroup::freeLeaf(uint32_t block) {
    leafInfo()[block] = {kNone, 0};
    setRange<form>(block, emptyRange<form>());
    freeBits()[block / 32] |= 1u << (block % 32);
    --tree().leaves;
}

void DiscreteGroup::freeNode(uint32_t node) {
    Tree& t = tree();
    nodes()[node].parent = t.freeNode;
    t.freeNode = node;
}

void DiscreteGroup::replaceChild(uint32_t parent, uint32_t old, uint32_t now) {
    parentOf(now) = parent;
    if (parent == kNone) {
        tree().root = now;
        return;
    }
    Node& node = nodes()[parent];
    node.child[node.child[0] == old ? 0 : 1] = now;
}

void DiscreteGroup::append(DataAllocator& memory, const GroupMember& member) {
    if (count == capacity) grow(memory);
    byForm([&](auto form) { insert<form>(member); });
    ++count;
}

template <KeyForm form>
void DiscreteGroup::insert(const GroupMember& member) {
    const ZoneKeys& keys = member.keys;
    if (flat()) {
        // The next place after the members.
        fillNext<form>(count / kBlock, member);
        return;
    }
    const Node* const inner = nodes();
    uint32_t ref = tree().root;
    uint32_t depth = 0;
    while (!isLeaf(ref)) {
        const Node& node = inner[ref];
        ref = node.child[laneOf<form>(keys, node.lane) >= node.value ? 1 : 0];
        ++depth;
    }
    uint32_t block = blockOf(ref);
    if (leafInfo()[block].fill == kBlock) {
        if (share<form>(block, member)) return;
        if (tree().leaves < capacity / kBlock) {
            split<form>(block, member);
            if (depth + 1 > deepestFor(tree().leaves)) tree().deepLeaf = block;
            return;
        }
        block = blockWithRoom(block);
    }
    fillNext<form>(block, member);
}

template <KeyForm form>
void DiscreteGroup::fillNext(uint32_t block, const GroupMember& member) {
    Leaf& leaf = leafInfo()[block];
    const uint32_t k = block * kBlock + leaf.fill;
    keyBlocks<form>()[block].template set<form>(leaf.fill, member.keys);
    members[k] = {member.entry, member.zoneHash};
    if (leaf.fill > 0) {
        widenRange<form>(block, member.keys);
    } else {
        setRange<form>(block, KeyRange{member.keys, member.keys});
    }
    ++leaf.fill;
    insertSlot(k);
}

uint32_t DiscreteGroup::blockWithRoom(uint32_t full) const {
    // Blocks next to one another in memory were built side by side, so the
    // next with room is most often near in keys too.
    const uint32_t blocks = capacity / kBlock;
    const Leaf* const leaves = leafInfo();
    for (uint32_t step = 1; step < blocks; ++step) {
        const uint32_t block = (full + step) & (blocks - 1);
        if (leaves[block].fill != 0 && leaves[block].fill < kBlock) return block;
    }
    // makeRoom leaves a place in some block.
    assert(false && "a full group took a member");
    return full;
}

template <KeyForm form>
uint32_t DiscreteGroup::gather(uint32_t block, GroupMember* into) const {
    const uint32_t fill = leafInfo()[block].fill;
    const KeyBlockFor<form>& keys = keyBlocks<form>()[block];
    for (uint32_t s = 0; s < fill; ++s) {
        const uint32_t k = block * kBlock + s;
        into[s] = {members[k].entry, keys.template get<form>(s), members[k].zoneHash, slotOf(k)};
    }
    return fill;
}

template <KeyForm form>
void DiscreteGroup::fillBlock(uint32_t block, const GroupMember* from, uint32_t n) {
    KeyBlockFor<form>& keys = keyBlocks<form>()[block];
    uint32_t* const table = slots();
    KeyRange range{from[0].keys, from[0].keys};
    for (uint32_t s = 0; s < n; ++s) {
        const uint32_t k = block * kBlock + s;
        members[k] = {from[s].entry, from[s].zoneHash};
        keys.template set<form>(s, from[s].keys);
        if (from[s].slot == kNone) {
            insertSlot(k);
        } else {
            table[from[s].slot] = k + 1;
        }
        range.template widen<form>(from[s].keys);
    }
    setRange<form>(block, range);
    leafInfo()[block].fill = n;
}

template <KeyForm form>
bool DiscreteGroup::share(uint32_t block, const GroupMember& member) {
    const uint32_t parent = leafInfo()[block].parent;
    if (parent == kNone) return false;
    Node& node = nodes()[parent];
    const uint32_t side = node.child[0] == (block | kLeaf) ? 0 : 1;
    const uint32_t sibling = node.child[1 - side];
    // A sibling with room for a few more: sharing a place or two would
    // cost as much again at once.
    if (!isLeaf(sibling) || leafInfo()[blockOf(sibling)].fill > kBlock - 4) return false;
    // The two blocks' members and the new one, split anew between them.
    GroupMember all[2 * kBlock];
    const uint32_t left = blockOf(node.child[0]);
    const uint32_t right = blockOf(node.child[1]);
    uint32_t n = gather<form>(left, all);
    n += gather<form>(right, all + n);
    all[n] = member;
    all[n++].slot = kNone;
    KeyRange range = rangeOf<form>(left);
    range.template widen<form>(rangeOf<form>(right));
    range.template widen<form>(member.keys);
    int64_t widest;
    const uint32_t lane = widestLane<form>(range.least, range.greatest, scale<form>(), widest);
    GroupMember* const end = all + n;
    GroupMember* const middle = all + n / 2;
    std::nth_element(all, middle, end, [lane](const GroupMember& a, const GroupMember& b) {
        return laneOf<form>(a.keys, lane) < laneOf<form>(b.keys, lane);
    });
    // Those below the median's value go left; ties may leave a side too
    // full, and then the block splits instead.
    const int64_t value = laneOf<form>(middle->keys, lane);
    GroupMember* const cut = std::partition(
        all, end, [&](const GroupMember& m) { return laneOf<form>(m.keys, lane) < value; });
    const auto below = static_cast<uint32_t>(cut - all);
    if (below == 0 || below > kBlock || n - below > kBlock) return false;
    fillBlock<form>(left, all, below);
    fillBlock<form>(right, cut, n - below);
    node.value = static_cast<int32_t>(value);
    node.lane = lane;
    return true;
}

template <KeyForm form>
void DiscreteGroup::split(uint32_t block, const GroupMember& member) {
    GroupMember all[kBlock + 1];
    gather<form>(block, all);
    all[kBlock] = member;
    all[kBlock].slot = kNone;
    // Split on the key whose values spread furthest, at their median.
    KeyRange range = rangeOf<form>(block);
    range.template widen<form>(member.keys);
    int64_t widest;
    const uint32_t lane = widestLane<form>(range.least, range.greatest, scale<form>(), widest);
    GroupMember* const middle = all + (kBlock + 1) / 2;
    GroupMember* const end = all + kBlock + 1;
    auto below = [lane](const GroupMember& m, int64_t value) {
        return laneOf<form>(m.keys, lane) < value;
    };
    std::nth_element(all, middle, end, [&](const GroupMember& a, const GroupMember& b) {
        return below(a, laneOf<form>(b.keys, lane));
    });
    int64_t value = laneOf<form>(middle->keys, lane);
    // Members equal to the median go right, so the left holds those below;
    // when none lies below, the least value above the smallest splits.
    GroupMember* cut = std::partition(all, end, [&](const GroupMember& m) { return below(m, value); });
    if (cut == all && widest > 0) {
        const int64_t least = laneOf<form>(range.least, lane);
        int64_t above = INT64_MAX;
        for (const GroupMember* m = all; m != end; ++m) {
            const int64_t v = laneOf<form>(m->keys, lane);
            if (v > least) above = std::min(above, v);
        }
        value = above;
        cut = std::partition(all, end, [&](const GroupMember& m) { return below(m, value); });
    }
    if (cut == all) {
        // Every key of every member is the same: the halves are any.
        cut = middle;
        value = laneOf<form>(member.keys, lane);
    }
    const uint32_t right = takeLeaf(block);
    const uint32_t node = takeNode();
    const uint32_t parent = leafInfo()[block].parent;
    fillBlock<form>(block, all, static_cast<uint32_t>(cut - all));
    fillBlock<form>(right, cut, static_cast<uint32_t>(end - cut));
    Node& made = nodes()[node];
    made.child[0] = block | kLeaf;
    made.child[1] = right | kLeaf;
    made.value = static_cast<int32_t>(value);
    made.lane = lane;
    replaceChild(parent, block | kLeaf, node);
    leafInfo()[block].parent = node;
    leafInfo()[right].parent = node;
}

void DiscreteGroup::erase(uint32_t k) {
    byForm([&](auto form) { eraseAt<form>(k); });
    --count;
}

template <KeyForm form>
void DiscreteGroup::eraseFlat(uint32_t k) {
    // The last member takes the place.
    const uint32_t block = k / kBlock;
    const uint32_t last = count - 1;
    const uint32_t lastBlock = last / kBlock;
    KeyBlockFor<form>& keys = keyBlocks<form>()[block];
    const ZoneKeys removed = keys.template get<form>(k % kBlock);
    const ZoneKeys moved = keyBlocks<form>()[lastBlock].template get<form>(last % kBlock);
    eraseSlot(slotOf(k));
    if (k != last) {
        slots()[slotOf(last)] = k + 1;
        members[k] = members[last];
        keys.template set<form>(k % kBlock, moved);
    }
    --leafInfo()[lastBlock].fill;
    auto recompute = [&](uint32_t b) {
        const uint32_t fill = leafInfo()[b].fill;
        if (fill == 0) {
            setRange<form>(b, emptyRange<form>());
            return;
        }
        const KeyBlockFor<form>& held = keyBlocks<form>()[b];
        KeyRange range{held.template get<form>(0), held.template get<form>(0)};
        for (uint32_t s = 1; s < fill; ++s) range.template widen<form>(held.template get<form>(s));
        setRange<form>(b, range);
    };
    // Ranges only widen as members come; one that leaves may narrow them,
    // unless it lay strictly inside them in every key.
    if (!rangeOf<form>(block).template holdsWithin<form>(removed)) {
        recompute(block);
    } else if (lastBlock != block) {
        widenRange<form>(block, moved);
    }
    if (lastBlock != block && !rangeOf<form>(lastBlock).template holdsWithin<form>(moved)) {
        recompute(lastBlock);
    }
}

template <KeyForm form>
void DiscreteGroup::eraseAt(uint32_t k) {
    if (flat()) {
        eraseFlat<form>(k);
        return;
    }
    const uint32_t block = k / kBlock;
    Leaf& leaf = leafInfo()[block];
    KeyBlockFor<form>& keys = keyBlocks<form>()[block];
    const ZoneKeys removed = keys.template get<form>(k % kBlock);
    eraseSlot(slotOf(k));
    // The block's last member takes the place.
    const uint32_t last = block * kBlock + leaf.fill - 1;
    if (k != last) {
        slots()[slotOf(last)] = k + 1;
        members[k] = members[last];
        keys.template set<form>(k % kBlock, keys.template get<form>(last % kBlock));
    }
    --leaf.fill;
    if (leaf.fill == 0) {
        // An empty group keeps its block.
        if (leaf.parent != kNone) unlinkLeaf<form>(block);
        return;
    }
    // A member strictly inside the ranges leaves them as they were.
    if (!rangeOf<form>(block).template holdsWithin<form>(removed)) {
        KeyRange range{keys.template get<form>(0), keys.template get<form>(0)};
        for (uint32_t s = 1; s < leaf.fill; ++s) {
            range.template widen<form>(keys.template get<form>(s));
        }
        setRange<form>(block, range);
    }
    if (leaf.fill < kMergeFill) mergeIfSparse<form>(block);
}

template <KeyForm form>
void DiscreteGroup::unlinkLeaf(uint32_t block) {
    const uint32_t parent = leafInfo()[block].parent;
    const Node& node = nodes()[parent];
    const uint32_t sibling = node.child[node.child[0] == (block | kLeaf) ? 1 : 0];
    replaceChild(node.parent, parent, sibling);
    freeLeaf<form>(block);
    freeNode(parent);
}

template <KeyForm form>
void DiscreteGroup::mergeIfSparse(uint32_t block) {
    const uint32_t parent = leafInfo()[block].parent;
    if (parent == kNone) return;
    const Node& node = nodes()[parent];
    const uint32_t sibling = node.child[node.child[0] == (block | kLeaf) ? 1 : 0];
    if (!isLeaf(sibling)) return;
    const uint32_t other = blockOf(sibling);
    const uint32_t fill = leafInfo()[block].fill;
    const uint32_t otherFill = leafInfo()[other].fill;
    if (fill + otherFill > kMergeFill) return;
    GroupMember all[kBlock];
    gather<form>(block, all);
    gather<form>(other, all + fill);
    fillBlock<form>(block, all, fill + otherFill);
    replaceChild(node.parent, parent, block | kLeaf);
    freeLeaf<form>(other);
    freeNode(parent);
}

uint32_t DiscreteGroup::leavesBelow(uint32_t ref) const {
    if (isLeaf(ref)) return 1;
    return leavesBelow(nodes()[ref].child[0]) + leavesBelow(nodes()[ref].child[1]);
}

void DiscreteGroup::rebalance(std::vector<GroupMember>& regrouping) {
    byForm([&](auto form) { rebalanceAs<form>(regrouping); });
}

template <KeyForm form>
void DiscreteGroup::rebalanceAs(std::vector<GroupMember>& regrouping) {
    // Room first: a failure leaves the tree as it is, the block still due.
    regrouping.reserve(count);
    Tree& t = tree();
    const uint32_t deep = t.deepLeaf;
    t.deepLeaf = kNone;
    // The block may have been merged or freed since.
    if (leafInfo()[deep].fill == 0) return;
    uint32_t path[2 * kDeepest];
    uint32_t depth = 0;
    for (uint32_t ref = deep | kLeaf; ref != t.root; ref = parentOf(ref)) path[depth++] = ref;
    const uint32_t deepest = deepestFor(t.leaves);
    if (depth <= deepest) return;
    // The lowest subtree on the path whose balanced rebuild leaves room to
    // grow: the root's always does.
    uint32_t top = t.root;
    uint32_t blocks = 1;
    for (uint32_t d = 1; d < depth; ++d) {
        const uint32_t ref = path[d];
        const Node& node = nodes()[ref];
        blocks += leavesBelow(node.child[node.child[0] == path[d - 1] ? 1 : 0]);
        if (depth - d + static_cast<uint32_t>(std::bit_width(blocks)) + 2 <= deepest) {
            top = ref;
            break;
        }
    }
    // Its members, then its blocks and nodes back to the free lists.
    const uint32_t parent = parentOf(top);
    regrouping.clear();
    uint32_t stack[2 * kDeepest];
    uint32_t size = 0;
    stack[size++] = top;
    while (size > 0) {
        const uint32_t ref = stack[--size];
        if (isLeaf(ref)) {
            const uint32_t block = blockOf(ref);
            GroupMember gathered[kBlock];
            const uint32_t n = gather<form>(block, gathered);
            regrouping.insert(regrouping.end(), gathered, gathered + n);
            freeLeaf<form>(block);
        } else {
            stack[size++] = nodes()[ref].child[0];
            stack[size++] = nodes()[ref].child[1];
            freeNode(ref);
        }
    }
    // The blocks as near where the subtree's were as the free ones lie.
    uint32_t near = deep;
    auto nearby = [&] { return near = takeLeaf(near); };
    const uint32_t built = build<form>(regrouping.data(), regrouping.data() + regrouping.size(),
                                       parent, kBlock, nearby);
    replaceChild(parent, top, built);
}

template <KeyForm form, typename Place>
uint32_t DiscreteGroup::build(GroupMember* first, GroupMember* last, uint32_t parent,
                              uint32_t fill, Place& place) {
    const auto n = static_cast<uint32_t>(last - first);
    if (n <= fill || (n <= kBlock && fill == kBlock)) {
        const uint32_t block = place();
        fillBlock<form>(block, first, n);
        leafInfo()[block].parent = parent;
        return block | kLeaf;
    }
    KeyRange range{first->keys, first->keys};
    for (const GroupMember* m = first + 1; m != last; ++m) range.template widen<form>(m->keys);
    int64_t widest;
    const uint32_t lane = widestLane<form>(range.least, range.greatest, scale<form>(), widest);
    // Blocks of fill members on the left, as many as on the right or one
    // more.
    const uint32_t blocks = (n + fill - 1) / fill;
    GroupMember* const middle = first + (blocks + 1) / 2 * fill;
    std::nth_element(first, middle, last, [lane](const GroupMember& a, const GroupMember& b) {
        return laneOf<form>(a.keys, lane) < laneOf<form>(b.keys, lane);
    });
    const uint32_t node = takeNode();
    nodes()[node].parent = parent;
    nodes()[node].value = static_cast<int32_t>(laneOf<form>(middle->keys, lane));
    nodes()[node].lane = lane;
    const uint32_t left = build<form>(first, middle, node, fill, place);
    const uint32_t right = build<form>(middle, last, node, fill, place);
    nodes()[node].child[0] = left;
    nodes()[node].child[1] = right;
    return node;
}

void DiscreteGroup::insertSlot(uint32_t k) {
    uint32_t* const table = slots();
    const uint32_t mask = slotMask();
    uint32_t slot = members[k].zoneHash & mask;
    while (table[slot] != 0) slot = (slot + 1) & mask;
    table[slot] = k + 1;
}

uint32_t DiscreteGroup::slotOf(uint32_t k) const {
    const uint32_t* const table = slots();
    const uint32_t mask = slotMask();
    uint32_t slot = members[k].zoneHash & mask;
    while (table[slot] != k + 1) slot = (slot + 1) & mask;
    return slot;
}

void DiscreteGroup::eraseSlot(uint32_t hole) {
    // Every later slot of the run whose home lies at or before the hole
    // (cyclically) moves into it, so that no probe stops short.
    uint32_t* const table = slots();
    const uint32_t mask = slotMask();
    for (uint32_t k = (hole + 1) & mask; table[k] != 0; k = (k + 1) & mask) {
        const uint32_t home = members[table[k] - 1].zoneHash & mask;
        if (((k - home) & mask) >= ((k - hole) & mask)) {
            table[hole] = table[k];
            hole = k;
        }
    }
    table[hole] = 0;
}

#ifndef NDEBUG
uint32_t DiscreteGroup::offeredThroughRanges(const ZoneKeys& keys) {
    // Not counted as a covering test.
    const uint32_t heldTests = tree().tests;
    const uint32_t heldOpened = tree().opened;
    uint32_t offered = 0;
    auto counting = [&offered](const GroupMember&) {
        ++offered;
        return false;
    };
    byForm([&](auto form) { candidates<form>(keys, counting); });
    tree().tests = heldTests;
    tree().opened = heldOpened;
    return offered;
}

uint32_t DiscreteGroup::offeredByScan(const ZoneKeys& keys) const {
    uint32_t offered = 0;
    for (uint32_t b = 0; b < capacity / kBlock; ++b) {
        const uint32_t fill = leafInfo()[b].fill;
        const uint32_t open =
            byForm([&](auto form) { return keyBlocks<form>()[b].template mayRelate<form>(keys); });
        offered += static_cast<uint32_t>(std::popcount(open & ((1u << fill) - 1)));
    }
    return offered;
}
#endif

template <KeyForm form>
bool DiscreteGroup::levelsWellFormed() const {
    // Each range of a level is the union of those below it, and each pair
    // holds its level's ranges key by key, nothing beyond the last.
    const Levels at = levels();
    for (uint32_t level = 0; level < at.count; ++level) {
        for (uint32_t entry = 0; entry < at.pairs[level] * kBlock; ++entry) {
            KeyRange range = emptyRange<form>();
            if (entry < at.entries[level]) {
                range = rangeAt<form>(at, level, entry);
                if (level > 0) {
                    KeyRange united = emptyRange<form>();
                    const uint32_t last = std::min(at.entries[level - 1], (entry + 1) * kBlock);
                    for (uint32_t e = entry * kBlock; e < last; ++e) {
                        united.template unite<form>(rangeAt<form>(at, level - 1, e));
                    }
                    if (!united.template equals<form>(range)) return false;
                }
            }
            const KeyBlockFor<form>* const pair = pairAt<form>(at, level, entry / kBlock);
            const KeyRange keyByKey{pair[0].template get<form>(entry % kBlock),
                                    pair[1].template get<form>(entry % kBlock)};
            if (!keyByKey.template equals<form>(range)) return false;
        }
    }
    return true;
}

template <KeyForm form>
bool DiscreteGroup::wellFormedAs() const {
    const Tree& t = tree();
    if (flat()) {
        // Every block full up to the last member's, none beyond.
        for (uint32_t b = 0; b < capacity / kBlock; ++b) {
            const uint32_t fill = std::min(kBlock, count - std::min(count, b * kBlock));
            if (leafInfo()[b].fill != fill) return false;
            if (fill == 0) {
                if (!rangeOf<form>(b).template equals<form>(emptyRange<form>())) return false;
                continue;
            }
            KeyRange range{keysAt<form>(b * kBlock), keysAt<form>(b * kBlock)};
            for (uint32_t k = b * kBlock; k < b * kBlock + fill; ++k) {
                range.template widen<form>(keysAt<form>(k));
                if (slots()[slotOf(k)] != k + 1) return false;
            }
            if (!range.template equals<form>(rangeOf<form>(b))) return false;
        }
        return levelsWellFormed<form>();
    }
    uint32_t held = 0;
    uint32_t blocks = 0;
    // Each reference with the parent it must name and its depth.
    struct Visit {
        uint32_t ref;
        uint32_t parent;
        uint32_t depth;
    };
    std::vector<Visit> pending{{t.root, kNone, 0}};
    while (!pending.empty()) {
        const Visit at = pending.back();
        pending.pop_back();
        if (at.depth > kDeepest || parentOf(at.ref) != at.parent) return false;
        if (!isLeaf(at.ref)) {
            const Node& node = nodes()[at.ref];
            pending.push_back({node.child[0], at.ref, at.depth + 1});
            pending.push_back({node.child[1], at.ref, at.depth + 1});
            continue;
        }
        const uint32_t block = blockOf(at.ref);
        const uint32_t fill = leafInfo()[block].fill;
        ++blocks;
        if (fill > kBlock || (fill == 0 && at.ref != t.root)) return false;
        held += fill;
        if (fill == 0) continue;
        KeyRange range{keysAt<form>(block * kBlock), keysAt<form>(block * kBlock)};
        for (uint32_t s = 0; s < fill; ++s) {
            const uint32_t k = block * kBlock + s;
            range.template widen<form>(keysAt<form>(k));
            if (slots()[slotOf(k)] != k + 1) return false;
        }
        if (!range.template equals<form>(rangeOf<form>(block))) return false;
    }
    if (!levelsWellFormed<form>()) return false;
    uint32_t freeBlocks = 0;
    for (uint32_t b = 0; b < capacity / kBlock; ++b) {
        if ((freeBits()[b / 32] >> (b % 32) & 1) == 0) continue;
        if (leafInfo()[b].fill != 0 || !rangeOf<form>(b).template equals<form>(emptyRange<form>()))
            return false;
        ++freeBlocks;
    }
    uint32_t occupied = 0;
    for (uint32_t slot = 0; slot < 2 * capacity; ++slot) occupied += slots()[slot] != 0 ? 1 : 0;
    return held == count && blocks == t.leaves && blocks + freeBlocks == capacity / kBlock &&
           occupied == count;
}

bool DiscreteGroup::wellFormed() const {
    return byForm([&](auto form) { return wellFormedAs<form>(); });
}

}  // namespace storage
