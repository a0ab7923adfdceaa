#include "verifier/storage/discrete_group.h"

#include <algorithm>
#include <new>

#include "verifier/storage/pool_words.h"

namespace storage {

namespace {

constexpr uint32_t kMemberWords = wordsOf<GroupEntry>();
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
    return capacity * kMemberWords + blocksFor(capacity) * kKeyBlockWords +
           (blocksFor(capacity) + runsFor(capacity)) * kRangeWords + 2 * capacity;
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
    group->flags = kGroup;
    group->locationVector = locations;
    group->variableVector = variables;
    group->form = form;
    group->base = {};
    group->count = 0;
    group->capacity = 0;
    group->members = nullptr;
    group->keyBlocks = nullptr;
    group->ranges = nullptr;
    group->runRanges = nullptr;
    group->slots = nullptr;
    group->slotMask = 0;
    try {
        group->resize(memory, kBlock);
    } catch (...) {
        deallocateEven(memory, reinterpret_cast<uint32_t*>(group), wordsOf<DiscreteGroup>());
        throw;
    }
    return group;
}

void DiscreteGroup::destroy(DataAllocator& memory, DiscreteGroup* group) {
    deallocateWords(memory, reinterpret_cast<uint32_t*>(group->members), wordsFor(group->capacity));
    deallocateEven(memory, reinterpret_cast<uint32_t*>(group), wordsOf<DiscreteGroup>());
}

void DiscreteGroup::resize(DataAllocator& memory, uint32_t grown) {
    auto* words = allocateWords(memory, wordsFor(grown));
    auto* moved = reinterpret_cast<GroupEntry*>(words);
    auto* movedKeys = reinterpret_cast<KeyBlock*>(words + grown * kMemberWords);
    auto* movedRanges = reinterpret_cast<KeyRange*>(movedKeys + blocksFor(grown));
    auto* movedRuns = movedRanges + blocksFor(grown);
    auto* movedSlots = reinterpret_cast<uint32_t*>(movedRuns + runsFor(grown));
    if (members != nullptr) {
        std::copy(members, members + count, moved);
        std::copy(keyBlocks, keyBlocks + blocksFor(capacity), movedKeys);
        std::copy(ranges, ranges + blocksFor(capacity), movedRanges);
        std::copy(runRanges, runRanges + runsFor(capacity), movedRuns);
        deallocateWords(memory, reinterpret_cast<uint32_t*>(members), wordsFor(capacity));
    }
    members = moved;
    keyBlocks = movedKeys;
    ranges = movedRanges;
    runRanges = movedRuns;
    capacity = grown;
    slots = movedSlots;
    slotMask = 2 * grown - 1;
    std::fill(slots, slots + 2 * grown, 0u);
    for (uint32_t k = 0; k < count; ++k) insertSlot(k);
}

void DiscreteGroup::append(DataAllocator& memory, const GroupMember& member) {
    if (count == capacity) resize(memory, 2 * capacity);
    if (form == KeyForm::kInclusion) {
        appendKeys<KeyForm::kInclusion>(member.keys);
    } else {
        appendKeys<KeyForm::kSimulation>(member.keys);
    }
    members[count] = {member.entry, member.zoneHash, 0};
    insertSlot(count++);
}

template <KeyForm form>
void DiscreteGroup::appendKeys(const ZoneKeys& keys) {
    keyBlocks[count / kBlock].set<form>(count % kBlock, keys);
    if (count % kBlock == 0) {
        ranges[count / kBlock].start(keys);
    } else {
        ranges[count / kBlock].widen<form>(keys);
    }
    if (count % (kBlock * kRun) == 0) {
        runRanges[count / (kBlock * kRun)].start(keys);
    } else {
        runRanges[count / (kBlock * kRun)].widen<form>(keys);
    }
}

void DiscreteGroup::insertSlot(uint32_t k) {
    uint32_t slot = members[k].zoneHash & slotMask;
    while (slots[slot] != 0) slot = (slot + 1) & slotMask;
    slots[slot] = k + 1;
}

uint32_t DiscreteGroup::slotOf(uint32_t k) const {
    uint32_t slot = members[k].zoneHash & slotMask;
    while (slots[slot] != k + 1) slot = (slot + 1) & slotMask;
    return slot;
}

void DiscreteGroup::eraseSlot(uint32_t hole) {
    // Every later slot of the run whose home lies at or before the hole
    // (cyclically) moves into it, so that no probe stops short.
    for (uint32_t k = (hole + 1) & slotMask; slots[k] != 0; k = (k + 1) & slotMask) {
        const uint32_t home = members[slots[k] - 1].zoneHash & slotMask;
        if (((k - home) & slotMask) >= ((k - hole) & slotMask)) {
            slots[hole] = slots[k];
            hole = k;
        }
    }
    slots[hole] = 0;
}

void DiscreteGroup::erase(uint32_t k) {
    eraseSlot(slotOf(k));
    const uint32_t last = count - 1;
    if (k != last) slots[slotOf(last)] = k + 1;
    members[k] = members[last];
    --count;
    if (form == KeyForm::kInclusion) {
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
    keyBlocks[k / kBlock].set<form>(k % kBlock, moved);
    // Ranges only widen as members come; one that leaves may narrow them,
    // unless it lay strictly inside them in every key.
    const uint32_t block = k / kBlock;
    const uint32_t lastBlock = last / kBlock;
    if (!ranges[block].template holdsWithin<form>(removed)) {
        recomputeRanges<form>(block);
    } else if (lastBlock != block) {
        ranges[block].template widen<form>(moved);
        runRanges[block / kRun].template widen<form>(moved);
    }
    if (lastBlock != block && count % kBlock != 0 &&
        !ranges[lastBlock].template holdsWithin<form>(moved)) {
        recomputeRanges<form>(lastBlock);
    }
}

template <KeyForm form>
void DiscreteGroup::recomputeRanges(uint32_t block) {
    const uint32_t first = block * kBlock;
    if (first >= count) return;
    const uint32_t last = std::min(first + kBlock, count);
    ranges[block].start(keysAt<form>(first));
    for (uint32_t k = first + 1; k < last; ++k) ranges[block].widen<form>(keysAt<form>(k));
    const uint32_t run = block / kRun;
    const uint32_t lastBlock = std::min((run + 1) * kRun, (count + kBlock - 1) / kBlock);
    runRanges[run] = ranges[run * kRun];
    for (uint32_t b = run * kRun + 1; b < lastBlock; ++b) runRanges[run].widen<form>(ranges[b]);
}

}  // namespace storage
