#ifndef TESSEL_VERIFIER_STORAGE_ZONE_STORAGE_H
#define TESSEL_VERIFIER_STORAGE_ZONE_STORAGE_H

// Hash-consed storage of the zones of stored states. Storing a zone that is
// already present returns the stored copy and counts one more reference to
// it; the last release frees it. A handle names the stored form of one zone;
// the zone of dimension 1 is never stored and has the null handle.
//
// The caller supplies the hash of every zone it stores (base_quick_hash_long
// of the n * n bounds: the store is never walked in bucket order): the store
// picks the bucket by its low bits and keeps its high 16 bits as a filter, so
// equal zones must always come with equal hashes. Stored zones never move.

#include <cstdint>

#include "base/data_allocator.h"
#include "dbm/bound.h"
#include "dbm/encoded_relation.h"

struct dbm_lazy_lu_t;

namespace storage {

using ZoneHandle = uint32_t*;

class ZoneStorage {
  public:
    virtual ~ZoneStorage() = default;

    // "base:EXACT_RELATION" (a pointer to a bool; null is ignored) switches
    // the exact relation test; every other key is ignored.
    virtual void setProperty(const char* key, const void* value) {
        (void)key;
        (void)value;
    }
    // Writes the zone's n * n bounds to out and returns n.
    virtual uint32_t read(dbm_bound_t* out, ZoneHandle handle) = 0;
    // The closed n * n bounds of a stored zone of dimension n: written to
    // scratch, or a form the store holds (valid until it is next used).
    virtual const dbm_bound_t* closed(ZoneHandle handle, uint32_t n, dbm_bound_t* scratch) {
        (void)n;
        read(scratch, handle);
        return scratch;
    }
    // The closed bounds of a stored zone of dimension n where they are at
    // hand without decoding, null where not.
    virtual const dbm_bound_t* closedAtHand(ZoneHandle /*handle*/, uint32_t /*n*/) {
        return nullptr;
    }
    // The handle of the shared stored copy of a closed zone.
    virtual ZoneHandle store(const dbm_bound_t* bounds, uint32_t n, uint32_t hash) = 0;
    // A hint that a zone of this hash is stored soon: brings the link to
    // its chain nearer, or (head) the chain's first item once that link is
    // near. Nothing observable changes.
    virtual void prefetch(uint32_t /*hash*/, bool /*head*/) const {}
    // The hash a stored zone came with; not for the null handle.
    virtual uint32_t hashOf(ZoneHandle handle) const = 0;
    // Drops one reference; null is ignored.
    virtual void release(ZoneHandle handle) = 0;
    // Forgets every stored zone; their memory stays with the allocator.
    virtual void clear() = 0;
    // Relation of the given zone to the stored one: 0 different, 1 the given
    // zone contains the stored one, 2 it lies inside it, 3 equal.
    virtual uint32_t relation(const dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) = 0;
    // The relation, except that a given zone inside the stored one may be
    // answered 2 when the two are equal: for callers to whom both mean the
    // same, it spares decoding where the stored form alone decides.
    virtual uint32_t inclusion(const dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) {
        return relation(bounds, n, handle);
    }
    virtual bool isExactRelation() const = 0;
    // What the stored form alone shows of whether the stored zone simulates
    // the given closed zone under these constants (dbm/simulation.h):
    // dbm_relation_subset (the zone lies inside), dbm_relation_different
    // (it is not simulated), or dbm_relation_undecided.
    virtual uint32_t simulation(const dbm_bound_t* /*bounds*/, uint32_t /*n*/,
                                dbm_lazy_lu_t* /*constants*/, ZoneHandle /*handle*/) {
        return dbm_relation_undecided;
    }
    // What the stored form alone shows of whether the given closed zone
    // simulates the stored one: dbm_relation_different (it does not) or
    // dbm_relation_undecided. row is room for n entries.
    virtual uint32_t simulatedBy(const dbm_bound_t* /*bounds*/, uint32_t /*n*/,
                                 dbm_lazy_lu_t* /*constants*/, ZoneHandle /*handle*/,
                                 dbm_bound_t* /*row*/) {
        return dbm_relation_undecided;
    }
    // bounds become the convex union of themselves and the stored zone.
    virtual void readUnion(dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) = 0;
    // 1 for the null handle.
    virtual uint32_t dimension(ZoneHandle handle) const = 0;

    // Type 0 full copies, 1 and 2 copies without the diagonal (2 in 16-bit
    // values where they fit), 3 and 4 minimal graphs (4 in 16-bit values);
    // any other type is 1. Items come from the allocator, which must outlive
    // the store. With halfLoad the table grows at one item per two buckets,
    // otherwise at one per bucket.
    static ZoneStorage* create(DataAllocator* allocator, bool halfLoad, uint32_t type);
    static const char* typeName(uint32_t type);
};

}  // namespace storage

#endif
