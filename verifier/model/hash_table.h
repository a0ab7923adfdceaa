#ifndef TESSEL_VERIFIER_MODEL_HASH_TABLE_H
#define TESSEL_VERIFIER_MODEL_HASH_TABLE_H

// An intrusive chained hash table whose bucket is the top bits of a 32-bit
// hash that the user computes. It grows by splitting every bucket in two, so
// no hash is ever recomputed. The users allocate and free the nodes (which
// start with a HashTable::Node and carry their payload after it) and walk the
// chains themselves for lookups; the table owns only its bucket array.
//
// An insert that fails (the grown bucket array cannot be had) leaves the
// table as it was; a user that must not fail at its insert has the room made
// beforehand (makeRoom). Nothing else allocates.

#include <cstdint>

class HashTable {
  public:
    struct Node {
        Node* next;
        uint32_t hash;
    };

    // 2^bits buckets.
    explicit HashTable(uint32_t bits = 12);
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    ~HashTable();

    // (A table of one bucket shifts by 32, hence the wide shift.)
    uint32_t bucketOf(uint32_t hash) const {
        return static_cast<uint32_t>(uint64_t{hash} >> shift);
    }
    Node* bucket(uint32_t index) const { return buckets[index]; }
    // First node of the chain of a hash's bucket.
    Node* chain(uint32_t hash) const { return buckets[bucketOf(hash)]; }

    // Links a node whose hash is set at the head of its bucket; grows when
    // the table holds more than `load` (2 unless set) nodes per bucket.
    void insert(Node* node);
    // Makes sure that the next insert allocates nothing: the array it grows
    // into, when it will grow, is allocated now.
    void makeRoom() {
        if (count >= capacity && spare == nullptr) allocateSpare();
    }
    // A table whose users walk whole chains at random trades buckets for
    // shorter walks; set while the table is empty.
    void setLoad(uint32_t nodesPerBucket);
    // The link that holds a hash's first node, and the same as insert at a
    // link of that node's chain (one that chainLink or a node's next gave).
    Node** chainLink(uint32_t hash) { return &buckets[bucketOf(hash)]; }
    void insertAt(Node** link, Node* node);
    // Unlinks a node that is in the table; its next becomes null.
    void remove(Node* node);
    // Empties every bucket without touching the nodes.
    void clear();
    // Detaches a bucket's whole chain and returns its first node.
    Node* takeBucket(uint32_t index);

    uint32_t size() const { return count; }
    uint32_t getBucketCount() const { return bucketCount; }
    uint32_t getShift() const { return shift; }

  private:
    void allocateSpare();
    // Links the node at the link, then grows: the grown array is had first.
    void insertGrowing(Node** link, Node* node);

    Node** buckets;
    // The array of twice the buckets that makeRoom allocated, or null.
    Node** spare = nullptr;
    uint32_t bucketCount;
    uint32_t capacity;
    uint32_t shift;
    uint32_t count = 0;
    uint32_t load = 2;
};

#endif
