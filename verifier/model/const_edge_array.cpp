#include "verifier/model/const_edge_array.h"

#include <algorithm>
#include <new>
#include <ostream>

#include "base/hash.h"
#include "verifier/model/edge.h"
#include "verifier/model/hash_table.h"
#include "verifier/model/process.h"

const ConstEdgeArray ConstEdgeArray::empty;

namespace {

// An interned array lives right after its node header.
Edge** arrayOf(HashTable::Node* node) {
    return reinterpret_cast<Edge**>(node + 1);
}

// The table while it exists: a network destroyed before it was made (it
// allocates) or after it is gone, at the end of the process, has nothing
// to release.
class InternTable;
InternTable* madeTable = nullptr;

// The interning table. Its arrays stay valid until the process ends, when
// the table frees them, or until their edges go.
class InternTable {
  public:
    InternTable() { madeTable = this; }
    ~InternTable() {
        madeTable = nullptr;
        for (uint32_t b = 0; b < table.getBucketCount(); ++b) {
            for (HashTable::Node* node = table.takeBucket(b); node != nullptr;) {
                HashTable::Node* following = node->next;
                ::operator delete(node);
                node = following;
            }
        }
    }

    HashTable table{12};
    // Canonical arrays of three or more edges (broadcasts) by a cheap key
    // of their edges; a slot holds the last such array met with its key
    // (the empty array at first), and a mismatch goes to the table.
    static constexpr uint32_t kRecentBits = 10;
    ConstEdgeArray recent[uint32_t{1} << kRecentBits] = {};
};

InternTable& internTable() {
    static InternTable interned;
    return interned;
}

// Hashes what identifies each edge in its model (its process's index and
// its position among the process's edges), not its address, so the table
// behaves the same in every run. The template edge's index would not do:
// every edge made from one select edge shares it.
uint32_t hashOf(ConstEdgeArray array) {
    uint32_t hash = 0;
    for (Edge* edge : array) {
        const uint32_t words[2] = {
            static_cast<uint32_t>(edge->process != nullptr ? edge->process->index : -1),
            static_cast<uint32_t>(edge->position)};
        hash = base_hash_words(words, 2, hash);
    }
    return hash;
}

// The slot of an array among the recent ones: each edge counts by what
// identifies it in its model, as in hashOf, but mixed by one multiplication.
uint32_t recentSlot(ConstEdgeArray array) {
    uint32_t key = 0;
    for (Edge* edge : array) {
        const auto process =
            static_cast<uint32_t>(edge->process != nullptr ? edge->process->index : -1);
        key = (key ^ (process * 0x10001u + static_cast<uint32_t>(edge->position))) * 0x9e3779b1u;
    }
    return key >> (32 - InternTable::kRecentBits);
}

}  // namespace

uint32_t ConstEdgeArray::size() const {
    return static_cast<uint32_t>(end() - edges) + 1;
}

bool ConstEdgeArray::operator==(const ConstEdgeArray& other) const {
    if (edges == other.edges) return true;
    if (edges == nullptr || other.edges == nullptr) return false;
    uint32_t k = 0;
    while (edges[k] == other.edges[k]) {
        if (edges[k] == nullptr) return true;
        ++k;
    }
    return false;
}

void ConstEdgeArray::copy(Edge** destination) const {
    uint32_t k = 0;
    do {
        destination[k] = edges[k];
    } while (edges[k++] != nullptr);
}

ConstEdgeArray ConstEdgeArray::intern(ConstEdgeArray array) {
    if (array.isNull() || array[0] == nullptr) return lookUp(array);
    // Every transition is interned once per successor: single edges and
    // binary pairs, nearly all of them, are remembered by their first edge.
    Edge* first = array[0];
    if (array[1] == nullptr) {
        if (first->internedAlone.isNull()) first->internedAlone = lookUp(array);
        return first->internedAlone;
    }
    if (array[2] != nullptr) {
        ConstEdgeArray& slot = internTable().recent[recentSlot(array)];
        if (!(slot == array)) slot = lookUp(array);
        return slot;
    }
    for (const auto& [partner, interned] : first->internedPairs) {
        if (partner == array[1]) return interned;
    }
    const ConstEdgeArray interned = lookUp(array);
    if (first->internedPairs.size() < kRememberedPairs) {
        first->internedPairs.emplace_back(array[1], interned);
    }
    return interned;
}

ConstEdgeArray ConstEdgeArray::lookUp(ConstEdgeArray array) {
    if (array.isNull()) return array;
    HashTable& table = internTable().table;
    const uint32_t hash = hashOf(array);
    for (HashTable::Node* node = table.chain(hash); node != nullptr; node = node->next) {
        if (node->hash == hash && ConstEdgeArray(arrayOf(node)) == array) {
            return ConstEdgeArray(arrayOf(node));
        }
    }
    // The table's room first: once the node exists, nothing fails.
    table.makeRoom();
    auto* node = static_cast<HashTable::Node*>(
        ::operator new(sizeof(HashTable::Node) + sizeof(Edge*) * array.size()));
    node->hash = hash;
    array.copy(arrayOf(node));
    table.insert(node);
    return ConstEdgeArray(arrayOf(node));
}

void ConstEdgeArray::releaseArraysOf(const std::vector<Edge*>& sorted) noexcept {
    if (madeTable == nullptr || sorted.empty()) return;
    auto names = [&sorted](ConstEdgeArray array) {
        for (Edge* edge : array) {
            if (std::binary_search(sorted.begin(), sorted.end(), edge)) return true;
        }
        return false;
    };
    for (Edge* edge : sorted) {
        edge->internedAlone = ConstEdgeArray(nullptr);
        edge->internedPairs.clear();
    }
    InternTable& interned = *madeTable;
    for (ConstEdgeArray& slot : interned.recent) {
        if (names(slot)) slot = ConstEdgeArray();
    }
    HashTable& table = interned.table;
    for (uint32_t b = 0; b < table.getBucketCount(); ++b) {
        for (HashTable::Node* node = table.bucket(b); node != nullptr;) {
            HashTable::Node* following = node->next;
            if (names(ConstEdgeArray(arrayOf(node)))) {
                table.remove(node);
                ::operator delete(node);
            }
            node = following;
        }
    }
}

uint32_t ConstEdgeArray::internedCount() {
    return internTable().table.size();
}

uint32_t ConstEdgeArray::longestChain() {
    const HashTable& table = internTable().table;
    uint32_t longest = 0;
    for (uint32_t b = 0; b < table.getBucketCount(); ++b) {
        uint32_t length = 0;
        for (HashTable::Node* node = table.bucket(b); node != nullptr; node = node->next) ++length;
        longest = std::max(longest, length);
    }
    return longest;
}

std::ostream& ConstEdgeArray::print(std::ostream& out) const {
    for (Edge* edge : *this) edge->printDebug(out, 0) << "\n";
    return out;
}
