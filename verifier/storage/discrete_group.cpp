#include "verifier/storage/discrete_group.h"

#include <algorithm>
#include <new>

#include "verifier/storage/pool_words.h"

namespace storage {

namespace {

constexpr uint32_t kMemberWords = wordsOf<GroupEntry>();
// The header finds the arrays by the sizes of their elements.
static_assert(kMemberWords * sizeof(uint32_t) == sizeof(GroupEntry));
// Every discrete part with many zones keeps a header: on a model with many
// such parts each word of it is a word per state or two.
static_assert(sizeof(DiscreteGroup) <= 80);
constexpr uint32_t kKeyBlockWords = wordsOf<KeyBlock>();
constexpr uint32_t kRangeWords = 2 * wordsOf<ZoneKeys>();
// Member blocks beyond this many words are the allocator's large blocks: a
// pool holds only so much, and a block given back waits on its free list
// for a group of just its size.
constexpr uint32_t kLargestPooledWords = 1 << 16;

uint32_t blocksFor(uint32_t capacity) {
    return capacity / DiscreteGroup::kBlock;
}

uint32_t runsFor(uint32_t capacity) {
    return (blocksFor(capacity) + DiscreteGroup::kRun - 1) / DiscreteGroup::kRun;
}

uint32_t wordsFor(uint32_t capacity) {
    return 2 * capacity + capacity * kMemberWords + blocksFor(capacity) * kKeyBlockWords +
           (blocksFor(capacity) + runsFor(capacity)) * kRangeWords;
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

}  // namespace

DiscreteGroup* DiscreteGroup::create(DataAllocator& memory, uint32_t hash, DiscreteHandle locations,
                                     DiscreteHandle variables, KeyForm form) {
    auto* group = new (allocateEven(memory, wordsOf<DiscreteGroup>())) DiscreteGroup;
    group->next = nullptr;
    group->hash = hash;
    group->flags = form == KeyForm::kSimulation ? kGroup | kSimulationKeys : kGroup;
    group->locationVector = locations;
    group->variableVector = variables;
    group->base = {};
    group->count = 0;
    group->capacity = 0;
    group->members = nullptr;
    try {
        group->resize(memory, kBlock);
    } catch (...) {
        deallocateEven(memory, reinterpret_cast<uint32_t*>(group), wordsOf<DiscreteGroup>());
        throw;
    }
    return group;
}

void DiscreteGroup::destroy(DataAllocator& memory, DiscreteGroup* group) {
    deallocateWords(memory, group->slots(), wordsFor(group->capacity));
    deallocateEven(memory, reinterpret_cast<uint32_t*>(group), wordsOf<DiscreteGroup>());
}

void DiscreteGroup::resize(DataAllocator& memory, uint32_t grown) {
    auto* words = allocateWords(memory, wordsFor(grown));
    GroupEntry* const held = members;
    uint32_t* const heldBlock = slots();
    const KeyBlock* const heldKeys = keyBlocks();
    const KeyRange* const heldRanges = ranges();
    const KeyRange* const heldRuns = runRanges();
    const uint32_t heldCapacity = capacity;
    members = reinterpret_cast<GroupEntry*>(words + 2 * grown);
    capacity = grown;
    if (held != nullptr) {
        std::copy(held, held + count, members);
        std::copy(heldKeys, heldKeys + blocksFor(heldCapacity), keyBlocks());
        std::copy(heldRanges, heldRanges + blocksFor(heldCapacity), ranges());
        std::copy(heldRuns, heldRuns + runsFor(heldCapacity), runRanges());
        deallocateWords(memory, heldBlock, wordsFor(heldCapacity));
    }
    std::fill(slots(), slots() + 2 * grown, 0u);
    for (uint32_t k = 0; k < count; ++k) insertSlot(k);
}

void DiscreteGroup::append(DataAllocator& memory, const GroupMember& member) {
    if (count == capacity) resize(memory, 2 * capacity);
    if (keyForm() == KeyForm::kInclusion) {
        appendKeys<KeyForm::kInclusion>(member.keys);
    } else {
        appendKeys<KeyForm::kSimulation>(member.keys);
    }
    members[count] = {member.entry, member.zoneHash, 0};
    insertSlot(count++);
}

template <KeyForm form>
void DiscreteGroup::appendKeys(const ZoneKeys& keys) {
    KeyRange& range = ranges()[count / kBlock];
    KeyRange& runRange = runRanges()[count / (kBlock * kRun)];
    keyBlocks()[count / kBlock].set<form>(count % kBlock, keys);
    if (count % kBlock == 0) {
        range.start(keys);
    } else {
        range.widen<form>(keys);
    }
    if (count % (kBlock * kRun) == 0) {
        runRange.start(keys);
    } else {
        runRange.widen<form>(keys);
    }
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

void DiscreteGroup::erase(uint32_t k) {
    eraseSlot(slotOf(k));
    const uint32_t last = count - 1;
    if (k != last) slots()[slotOf(last)] = k + 1;
    members[k] = members[last];
    --count;
    if (keyForm() == KeyForm::kInclusion) {
        eraseKeys<KeyForm::kInclusion>(k);
    } else {
        eraseKeys<KeyForm::kSimulation>(k);
    }
}

template <KeyForm form>
void DiscreteGroup::eraseKeys(uint32_t k) {
    // The last member (now beyond count) takes the place of member k.
    const uint32_t last = count;
    const ZoneKeys removed = keysAt<form>(k);
    const ZoneKeys moved = keysAt<form>(last);
    keyBlocks()[k / kBlock].set<form>(k % kBlock, moved);
    // Ranges only widen as members come; one that leaves may narrow them,
    // unless it lay strictly inside them in every key.
    const uint32_t block = k / kBlock;
    const uint32_t lastBlock = last / kBlock;
    KeyRange* const blockRanges = ranges();
    if (!blockRanges[block].template holdsWithin<form>(removed)) {
        recomputeRanges<form>(block);
    } else if (lastBlock != block) {
        blockRanges[block].template widen<form>(moved);
        runRanges()[block / kRun].template widen<form>(moved);
    }
    if (lastBlock != block && count % kBlock != 0 &&
        !blockRanges[lastBlock].template holdsWithin<form>(moved)) {
        recomputeRanges<form>(lastBlock);
    }
}

template <KeyForm form>
void DiscreteGroup::recomputeRanges(uint32_t block) {
    const uint32_t first = block * kBlock;
    if (first >= count) return;
    const uint32_t last = std::min(first + kBlock, count);
    // Keys are stored as integers, which could alias the capacity that
    // places the arrays: found once, the arrays are not looked up per key.
    const KeyBlock& keys = keyBlocks()[block];
    KeyRange* const blockRanges = ranges();
    KeyRange& range = blockRanges[block];
    range.start(keys.template get<form>(0));
    for (uint32_t k = 1; k < last - first; ++k) range.widen<form>(keys.template get<form>(k));
    const uint32_t run = block / kRun;
    const uint32_t lastBlock = std::min((run + 1) * kRun, (count + kBlock - 1) / kBlock);
    KeyRange& runRange = runRanges()[run];
    runRange = blockRanges[run * kRun];
    for (uint32_t b = run * kRun + 1; b < lastBlock; ++b) runRange.widen<form>(blockRanges[b]);
}

}  // namespace storage
