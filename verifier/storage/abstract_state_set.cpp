/*
 * Stores states as hashed entries and manages the keys that callers hold on them. An add hashes
 * the state, walks the chain for a decisive entry and otherwise packs and links a new one; the
 * comparisons note replaced entries in a context shared with add, which takes them out when it
 * commits. Flags govern an entry's lifetime: it is freed once it is neither in the set nor locked.
 * Queries by key follow forwarding links to the live entry, while release also frees the links it
 * passes.
 */
#include "verifier/storage/abstract_state_set.h"

#include "pipeline/property_keys.h"
#include "verifier/model/bug.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/storage/state_hash.h"

namespace {

StateSetEntry* entryOf(StateKey key) {
    return const_cast<StateSetEntry*>(static_cast<const StateSetEntry*>(key));
}

}  // namespace

void AbstractStateSet::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_REUSE_KEYS && value != nullptr) {
        reuseKeys = *static_cast<const bool*>(value);
    }
}

// Fills the shared location buffer as well as hashing it, so it must run before anything that
// reads those words for this state; the next call overwrites them.
uint32_t AbstractStateSet::hashState(const SymbolicState& state) {
    uint32_t* words = locationWords(state.processCount);
    stateLocationWords(state, words);
    return discreteHash(state, words);
}

StateSetEntry* AbstractStateSet::newEntry(SymbolicState* state) {
    StateSetEntry* entry = pack(state);
    // Counted only after pack returns, so a pack that throws leaves the count right.
    ++live;
    return entry;
}

void AbstractStateSet::dropEntry(StateSetEntry* entry) {
    --live;
    freeEntry(entry);
}

uint32_t AbstractStateSet::place(SymbolicState* state, uint32_t h, StateSetEntry*& decisive) {
    for (HashTable::Node* node = table.chain(h); node != nullptr;) {
        auto* entry = static_cast<StateSetEntry*>(node);
        // The comparison may take the entry out of the table.
        HashTable::Node* following = node->next;
        if (entry->hash == h) {
            const uint32_t answer = compareForAdd(entry, state);
            // Answer 2 keeps the walk going, so one state can replace several entries: if its zone
            // includes those of two entries at no higher cost, both are noted and the new entry
            // stands for both.
            if (answer != 2) {
                decisive = entry;
                return answer;
            }
        }
        node = following;
    }
    return 2;
}

void AbstractStateSet::linkEntry(StateSetEntry* entry, uint32_t h) {
    // The insertion is given only the entry, so the hash must already be in it.
    entry->hash = h;
    table.insert(entry);
}

void AbstractStateSet::unlinkEntry(StateSetEntry* entry) {
    table.remove(entry);
}

// The result lacks kStored only when an entry already covers the state, and out is then left
// untouched. kKeyHandedOut is set only when this call itself takes a lock for the caller.
uint32_t AbstractStateSet::add(SymbolicState* state, bool lock, StateKey& out, bool mark) {
    adding.active = true;
    adding.marking = mark;
    adding.locksNewEntry = false;
    adding.inheritedKey = nullptr;
    adding.replaced.clear();
    // Whatever fails ends the add with the set as place found it: the
    // entries it meant to replace are still in.
    struct EndAdd {
        AddContext& context;
        ~EndAdd() {
            context.active = false;
            context.inheritedKey = nullptr;
            context.replaced.clear();
        }
    } end{adding};
    const uint32_t h = hashState(*state);
    uint32_t result = kStored;
    StateSetEntry* entry = nullptr;
    switch (place(state, h, entry)) {
        case 0:
            commitReplaced();
            // Tests the context rather than the mark argument, because place may have replaced a
            // marked entry and so turned marking on.
            if (adding.marking) entry->flags |= StateSetEntry::kMarked;
            out = entry;
            // An entry already locked has its key out, so the result does not report a second one,
            // though out still names the entry.
            if (lock && !entry->has(StateSetEntry::kLocked)) {
                entry->flags |= StateSetEntry::kLocked;
                result = kStored | kKeyHandedOut;
            }
            break;
        case 1:
            // Entries earlier in the chain may have been replaced before this one proved to cover
            // the state.
            commitReplaced();
            if (adding.marking) entry->flags |= StateSetEntry::kMarked;
            result = 0;
            break;
        default: {
            StateSetEntry* inherited = adding.inheritedKey;
            // Set before newEntry so that pack can ask addLocksNewEntry.
            adding.locksNewEntry = lock || inherited != nullptr;
            // Runs before newEntry, so a failure to grow has no fresh entry to free.
            table.makeRoom();
            entry = newEntry(state);
            commitReplaced();
            entry->flags |= StateSetEntry::kInSet;
            linkEntry(entry, h);
            if (adding.marking) entry->flags |= StateSetEntry::kMarked;
            if (inherited != nullptr) {
                entry->flags |= StateSetEntry::kLocked;
                // The inherited entry is locked, so the commit unlinked it without freeing it. Out
                // of its chain, its next link is free to point to the successor; set any earlier,
                // it would corrupt the chain.
                inherited->next = entry;
                inherited->flags =
                    (inherited->flags & ~StateSetEntry::kLocked) | StateSetEntry::kForwarded;
                // The holder of the old key now owns the new entry's lock, so the caller gets no
                // key.
                out = nullptr;
            } else if (lock) {
                entry->flags |= StateSetEntry::kLocked;
                out = entry;
                result = kStored | kKeyHandedOut;
            }
            break;
        }
    }
    // A key that found no successor stays locked outside the set until its
    // holder gives it back.
    return result;
}

void AbstractStateSet::takeOutReplaced() {
    for (StateSetEntry* entry : adding.replaced) {
        entry->flags &= ~StateSetEntry::kInSet;
        unlinkEntry(entry);
        // Locked, it waits outside for its key (or forwards it).
        if (!entry->has(StateSetEntry::kLocked)) dropEntry(entry);
    }
    adding.replaced.clear();
}

bool AbstractStateSet::contains(SymbolicState* state) {
    const uint32_t h = hashState(*state);
    for (HashTable::Node* node = table.chain(h); node != nullptr; node = node->next) {
        auto* entry = static_cast<StateSetEntry*>(node);
        // No add is active here, so isCovered must not call removeCovered, which would throw.
        if (entry->hash == h && isCovered(entry, state)) return true;
    }
    return false;
}

void AbstractStateSet::removeCovered(StateSetEntry* entry) {
    if (!adding.active) throw Bug("An entry was replaced outside an add");
    adding.replaced.push_back(entry);
    if (entry->has(StateSetEntry::kMarked)) adding.marking = true;
    // Only the first locked entry passes its key on. If locked entries A and B are both replaced
    // with reuse on, A forwards and B waits outside, locked, until released.
    if (entry->has(StateSetEntry::kLocked) && reuseKeys && adding.inheritedKey == nullptr) {
        adding.inheritedKey = entry;
    }
}

void AbstractStateSet::removeOutdone(StateSetEntry* entry) {
    if (!adding.active || entry->has(StateSetEntry::kLocked)) {
        throw Bug("An entry was outdone outside an add, or while its key is out");
    }
    adding.replaced.push_back(entry);
    if (entry->has(StateSetEntry::kMarked)) adding.marking = true;
}

// Frees nothing on the way, so the key stays usable afterwards.
StateSetEntry* AbstractStateSet::follow(StateKey key) {
    StateSetEntry* entry = entryOf(key);
    while (entry->has(StateSetEntry::kForwarded)) entry = entry->successor();
    return entry;
}

StateSetEntry* AbstractStateSet::resolve(StateKey key) {
    StateSetEntry* entry = entryOf(key);
    while (entry->has(StateSetEntry::kForwarded)) {
        // Read before dropEntry frees the link. Each add forwards at most one entry to its new
        // one, so no other forwarding entry leads to one freed here.
        StateSetEntry* successor = entry->successor();
        dropEntry(entry);
        entry = successor;
    }
    return entry;
}

void AbstractStateSet::remove(StateKey key) {
    StateSetEntry* entry = follow(key);
    if (!entry->has(StateSetEntry::kInSet)) return;
    entry->flags &= ~StateSetEntry::kInSet;
    unlinkEntry(entry);
    // Still locked, the entry is left for release to free. In the opposite order release leaves it
    // in the set and remove frees it.
    if (entry->has(StateSetEntry::kLocked)) return;
    // Reads the final entry's flags too, so it has to come before that entry is dropped.
    resolve(key);
    dropEntry(entry);
}

void AbstractStateSet::release(StateKey key) {
    StateSetEntry* entry = resolve(key);
    entry->flags &= ~StateSetEntry::kLocked;
    if (!entry->has(StateSetEntry::kInSet)) dropEntry(entry);
}

bool AbstractStateSet::isStored(StateKey key) {
    return follow(key)->has(StateSetEntry::kInSet);
}

bool AbstractStateSet::isMarked(StateKey key) {
    return follow(key)->has(StateSetEntry::kMarked);
}

void AbstractStateSet::sweep() {
    for (uint32_t bucket = 0; bucket < table.getBucketCount(); ++bucket) {
        for (HashTable::Node* node = table.takeBucket(bucket); node != nullptr;) {
            auto* entry = static_cast<StateSetEntry*>(node);
            // Advance first, since the node is then either relinked or freed. The chain is already
            // detached, so survivors can go back into the table during the walk.
            node = node->next;
            if (entry->has(StateSetEntry::kLocked) || entry->has(StateSetEntry::kMarked)) {
                table.insert(entry);
            } else {
                dropEntry(entry);
            }
        }
    }
}

// Locked entries in the table are freed too, so keys to them must not be used afterwards.
void AbstractStateSet::clear() {
    for (uint32_t bucket = 0; bucket < table.getBucketCount(); ++bucket) {
        for (HashTable::Node* node = table.takeBucket(bucket); node != nullptr;) {
            auto* entry = static_cast<StateSetEntry*>(node);
            node = node->next;
            dropEntry(entry);
        }
    }
}

Enumerator<StateKey>* AbstractStateSet::enumerate() {
    // The enumerator refers to the table instead of copying it, so the set must outlive it.
    return new SetEnumerator(table);
}

AbstractStateSet::SetEnumerator::SetEnumerator(const HashTable& table)
    : table(table), bucketCount(table.getBucketCount()) {
    advanceToFilledBucket();
}

// Leaves current null only when no entries remain; bucket is the next one to open.
void AbstractStateSet::SetEnumerator::advanceToFilledBucket() {
    while (current == nullptr && bucket < bucketCount) current = table.bucket(bucket++);
}

bool AbstractStateSet::SetEnumerator::next(StateKey& out) {
    if (current == nullptr) return false;
    out = current;
    // The cursor moves on before the key is used, so the returned entry may be removed, but
    // freeing the one after it would leave the cursor dangling.
    current = current->next;
    advanceToFilledBucket();
    return true;
}
