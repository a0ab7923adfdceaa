/*
 * Keeps the states of a depth-first search as a linked stack with a hash index beside it, and
 * tests each arriving successor against it. put looks through the index for an expanded entry the
 * successor meets; if closesLoop confirms a cycle it sends a witness on, otherwise it pushes the
 * successor. An entry must have gone through expandTop before put can match it. unlink returns
 * removed entries to a free list, from which later pushes take them.
 */
#include "verifier/filters/dfs_stack.h"

#include <algorithm>
#include <new>

#include "base/room_for_more.h"
#include "dbm/delay.h"
#include "dbm/intersection.h"
#include "pipeline/property_keys.h"
#include "verifier/filters/time_may_pass.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/storage/state_hash.h"

namespace {

// a is a non-empty part of b.
bool inside(const int32_t* a, const int32_t* b) {
    // An empty zone is a subset of every zone, but it holds no valuation that could run around a
    // cycle, so it answers false.
    if (region::isEmpty(a) || region::isEmpty(b)) return false;
    const uint32_t relation = region::relation(a, b);
    return relation == 2 || relation == 3;
}

}  // namespace

DFSStack::~DFSStack() {
    clear();
    for (Entry* entry : freeEntries) delete entry;
}

void DFSStack::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_PASSEDLIST) {
        passedList = static_cast<PassedList*>(const_cast<void*>(value));
    }
}

uint32_t DFSStack::hashOf(const SymbolicState& state) {
    locationWords.resize(state.processCount);
    stateLocationWords(state, locationWords.data());
    return discreteHash(state, locationWords.data());
}

bool DFSStack::put(SuccessorPair* item) {
    SymbolicState* successor = item->first;
    // The successor is this stage's until the stack or the closers hold it:
    // whatever fails before that releases it.
    uint32_t hash;
    const Entry* closed = nullptr;
    Entry* entry = nullptr;
    try {
        hash = hashOf(*successor);
        for (HashTable::Node* node = index.chain(hash); node != nullptr; node = node->next) {
            if (node->hash != hash) continue;
            auto* candidate = static_cast<Entry*>(node);
            if (!candidate->expanded || !successor->equalDiscrete(*candidate->state)) continue;
            if (!dbm_intersects(region::matrix(successor->zone),
                                region::matrix(candidate->state->zone),
                                region::dimension(successor->zone))) {
                continue;
            }
            if (closesLoop(*candidate, successor, item->second)) {
                // Pushed before closed is set: if the push throws, only the catch below releases
                // the successor.
                closers.push_back(successor);
                closed = candidate;
                break;
            }
        }
        if (closed == nullptr) {
            // Room in the index first: once the entry is on the stack,
            // nothing fails.
            index.makeRoom();
            if (freeEntries.empty()) {
                // The free list's room for it first: an entry given back
                // always finds its place, also while an exception unwinds.
                base::roomForMore(freeEntries, entriesMade + 1);
                entry = new Entry();
                ++entriesMade;
            } else {
                entry = freeEntries.back();
                freeEntries.pop_back();
            }
        }
    } catch (...) {
        SymbolicState::release(successor);
        throw;
    }
    if (closed != nullptr) {
        WitnessPair witness(closed->state->getTraceId(), successor->getTraceId());
        next->put(&witness);
        return true;
    }
    entry->hash = hash;
    entry->state = successor;
    entry->edges = item->second;
    entry->below = top;
    entry->expanded = false;
    top = entry;
    ++count;
    index.insert(entry);
    return true;
}

// Works only for the top entry, since top moves to entry->below; the state is left for the caller
// to release.
void DFSStack::unlink(Entry* entry) {
    index.remove(entry);
    top = entry->below;
    --count;
    // The room was taken when the entry was made.
    freeEntries.push_back(entry);
}

void DFSStack::pop() {
    if (top == nullptr) return;
    Entry* entry = top;
    // The state is the stack's, also when the passed list cannot take it.
    struct Held {
        SymbolicState* state;
        ~Held() { SymbolicState::release(state); }
    } held{entry->state};
    // Unlinked before add, so a throw from the passed list leaves no entry that points at a
    // released state.
    unlink(entry);
    if (passedList != nullptr) passedList->add(held.state);
}

void DFSStack::popAll() {
    while (top != nullptr) pop();
}

void DFSStack::expandTop() {
    if (top != nullptr) top->expanded = true;
}

void DFSStack::clear() {
    while (top != nullptr) {
        SymbolicState* state = top->state;
        unlink(top);
        SymbolicState::release(state);
    }
    releaseClosers();
}

void DFSStack::releaseClosers() {
    for (SymbolicState* state : closers) SymbolicState::release(state);
    closers.clear();
}

// Compares pointers only, because the state is already gone, and releases nothing; just the top
// entry and the closers are looked at.
void DFSStack::forget(SymbolicState* state) {
    if (top != nullptr && top->state == state) {
        unlink(top);
        return;
    }
    auto it = std::find(closers.begin(), closers.end(), state);
    if (it != closers.end()) closers.erase(it);
}

int32_t* DFSStack::predecessors(const int32_t* zone, SymbolicState* zoneOwner, ConstEdgeArray edges,
                                SymbolicState* owner) {
    int32_t* result = region::copy(zone);
    if (region::isEmpty(result)) return result;
    try {
        // Delay follows a transition, so going backwards the past comes before the preimage. If
        // the edge resets x and the zone is 3 <= x <= 5, its past 0 <= x <= 5 contains the entry
        // value 0; without it the preimage would be empty.
        if (timeMayPass(*zoneOwner)) {
            dbm_past(region::matrix(result), region::dimension(result), 1);
        }
        system->preimage(*owner, edges, result);
    } catch (...) {
        region::destroy(result);
        throw;
    }
    return result;
}

// Walks the path backwards from the successor, giving each state the part of its zone that can
// still reach the next one, then cuts these parts round after round until nothing more is lost
// (true) or the start is empty (false). A stack zone wholly inside the successor's needs no walk,
// such as x <= 3 against x <= 5.
bool DFSStack::closesLoop(const Entry& entry, SymbolicState* successor, ConstEdgeArray edges) {
    if (inside(entry.state->zone, successor->zone)) return true;

    struct Cleanup {
        std::vector<Record>& records;
        ~Cleanup() {
            for (Record& record : records) region::destroy(record.zone);
            records.clear();
        }
    } cleanup{cycle};

    // Each record has its place before its zone is made, so the clean-up
    // finds every zone made.
    cycle.push_back({edges, successor, nullptr});
    int32_t* first = cycle.back().zone = region::copy(successor->zone);
    region::intersect(first, entry.state->zone);
    // The entry itself gets no record: its discrete part equals the successor's, so the front
    // record, cut to both zones, stands for both ends of the cycle.
    for (Entry* q = top; q != &entry && q != nullptr; q = q->below) {
        if (!q->expanded) continue;
        // A copy, because the push_back below may move the records.
        const Record last = cycle.back();
        cycle.push_back({q->edges, q->state, nullptr});
        int32_t* zone = cycle.back().zone =
            predecessors(last.zone, last.state, last.edges, q->state);
        region::intersect(zone, q->state->zone);
    }
    // If each turn costs one unit of y and y may not pass 2, the start shrinks from 0..2 to 0..1,
    // then to 0, then to nothing, and the answer is false.
    for (;;) {
        int32_t* start = cycle.front().zone;
        const Record& last = cycle.back();
        int32_t* back = predecessors(last.zone, last.state, last.edges, successor);
        if (inside(start, back)) {
            region::destroy(back);
            return true;
        }
        const bool nonEmpty = region::intersect(start, back);
        region::destroy(back);
        if (!nonEmpty) return false;
        for (size_t b = 0; b + 1 < cycle.size(); ++b) {
            const Record& later = cycle[b];
            Record& earlier = cycle[b + 1];
            int32_t* reach = predecessors(later.zone, later.state, later.edges, earlier.state);
            // This zone loses nothing to the smaller start, so the zones computed from it stay
            // valid as well, and every valuation left has a way on around the cycle.
            if (inside(earlier.zone, reach)) {
                region::destroy(reach);
                return true;
            }
            region::intersect(earlier.zone, reach);
            region::destroy(reach);
        }
    }
}
