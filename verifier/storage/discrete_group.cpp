#include "verifier/storage/discrete_group.h"

#include <algorithm>
#include <new>

#include "verifier/storage/pool_words.h"

namespace storage {

namespace {

constexpr uint32_t kMemberWords = wordsOf<GroupMember>();
constexpr uint32_t kInitialCapacity = 16;
// Member blocks beyond this many words come from the heap: a pool holds
// only so much.
constexpr uint32_t kLargestPooledWords = 1 << 16;

GroupMember* allocateMembers(DataAllocator& memory, uint32_t capacity) {
    const uint32_t words = capacity * kMemberWords;
    if (words > kLargestPooledWords) return new GroupMember[capacity];
    return reinterpret_cast<GroupMember*>(allocateEven(memory, words));
}

void deallocateMembers(DataAllocator& memory, GroupMember* members, uint32_t capacity) {
    const uint32_t words = capacity * kMemberWords;
    if (words > kLargestPooledWords) {
        delete[] members;
    } else {
        deallocateEven(memory, reinterpret_cast<uint32_t*>(members), words);
    }
}

}  // namespace

DiscreteGroup* DiscreteGroup::create(DataAllocator& memory, uint32_t hash,
                                     DiscreteHandle locations, DiscreteHandle variables) {
    auto* group = new (allocateEven(memory, wordsOf<DiscreteGroup>())) DiscreteGroup;
    group->next = nullptr;
    group->hash = hash;
    group->flags = kGroup;
    group->locationVector = locations;
    group->variableVector = variables;
    group->count = 0;
    group->capacity = kInitialCapacity;
    group->members = allocateMembers(memory, kInitialCapacity);
    return group;
}

void DiscreteGroup::destroy(DataAllocator& memory, DiscreteGroup* group) {
    deallocateMembers(memory, group->members, group->capacity);
    deallocateEven(memory, reinterpret_cast<uint32_t*>(group), wordsOf<DiscreteGroup>());
}

void DiscreteGroup::append(DataAllocator& memory, const GroupMember& member) {
    if (count == capacity) {
        const uint32_t grown = 2 * capacity;
        GroupMember* moved = allocateMembers(memory, grown);
        std::copy(members, members + count, moved);
        deallocateMembers(memory, members, capacity);
        members = moved;
        capacity = grown;
    }
    members[count++] = member;
}

uint32_t DiscreteGroup::indexOf(const StateSetEntry* entry) const {
    uint32_t k = 0;
    while (members[k].entry != entry) ++k;
    return k;
}

}  // namespace storage
