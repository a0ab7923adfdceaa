#ifndef TESSEL_VERIFIER_STORAGE_DBM_STORAGE_H
#define TESSEL_VERIFIER_STORAGE_DBM_STORAGE_H

// Zones stored as the zone library's encoded full copy without the diagonal,
// in 16-bit values when allowed and every finite bound fits. The exact
// relation to a stored minimal graph is decided on its closed form, taken
// from the cache of decoded zones when it is there.
//
// A zone that more than one state has stored is kept for a while after its
// last release (retired): a search whose states replace one another (a
// cheaper way to a zone outdoes a costlier one, a larger zone covers a
// smaller) lets go of zones that other discrete parts store again soon
// after, and storing one anew costs its minimal graph. The last
// kRetiredZones retired zones stay in the table, uncounted, where a store
// of an equal zone takes them back; the oldest goes when another comes. A
// zone stored once is freed at once, as most are. Where the search takes
// back few of those it retired, retiring stops: keeping them costs the
// memory they hold and a cold visit to each when it goes.

#include <cstdint>
#include <memory>

#include "verifier/storage/abstract_zone_storage.h"
#include "verifier/storage/decoded_zone_cache.h"
#include "verifier/storage/row_zero_cache.h"

namespace storage {

class DBMStorage : public AbstractZoneStorage {
  public:
    DBMStorage(DataAllocator* allocator, bool halfLoad, bool int16);

    void setProperty(const char* key, const void* value) override;
    uint32_t read(dbm_bound_t* out, ZoneHandle handle) override;
    // A minimal graph from the cache of decoded zones.
    const dbm_bound_t* closed(ZoneHandle handle, uint32_t n, dbm_bound_t* scratch) override;
    const dbm_bound_t* closedAtHand(ZoneHandle handle, uint32_t n) override;
    ZoneHandle store(const dbm_bound_t* bounds, uint32_t n, uint32_t hash) override;
    void release(ZoneHandle handle) override;
    void clear() override;
    uint32_t relation(const dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) override;
    // A minimal graph is first compared on its stored constraints.
    uint32_t inclusion(const dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) override;
    bool isExactRelation() const override { return exact; }
    // A minimal graph answers from its stored constraints.
    uint32_t simulation(const dbm_bound_t* bounds, uint32_t n, dbm_lazy_lu_t* constants,
                        ZoneHandle handle) override;
    // With row 0 of the stored zone's closed form kept once worked out.
    uint32_t simulatedBy(const dbm_bound_t* bounds, uint32_t n, dbm_lazy_lu_t* constants,
                         ZoneHandle handle, dbm_bound_t* row) override;
    void readUnion(dbm_bound_t* bounds, uint32_t n, ZoneHandle handle) override;
    uint32_t dimension(ZoneHandle handle) const override;

    uint32_t scratchDimension() const { return scratchDim; }

  protected:
    // The scratch matrix, grown with two spare dimensions when n exceeds it,
    // so that a search over zones of one dimension allocates it once.
    dbm_bound_t* scratchFor(uint32_t n);
    ZoneHandle adopt(uint32_t* words, uint32_t hash) {
        return link(reinterpret_cast<Item*>(words), hash);
    }
    // Keeps the closed form of a zone just stored under its handle.
    void remember(ZoneHandle handle, const dbm_bound_t* bounds, uint32_t n);
    // The closed matrix of a stored zone of dimension n, decoded into the
    // cache unless it is there; valid until the cache is next changed.
    const dbm_bound_t* closedForm(ZoneHandle handle, uint32_t n);

    // One more reference to an item found equal to a zone being stored,
    // which takes a retired one back.
    ZoneHandle shareFound(Item* item) {
        if ((item->hash & 0xffff) == 0) takeBack(item);
        item->lowHash |= kShared;
        return share(item);
    }

    bool int16;

  private:
    static constexpr uint32_t kRetiredZones = 1024;
    // Retiring goes on while at least one in kWorthRetiring retired zones
    // is taken back, judged from kJudgedAfter retirements on.
    static constexpr uint32_t kWorthRetiring = 8;
    static constexpr uint32_t kJudgedAfter = 4 * kRetiredZones;
    // Bits of an item's lowHash above the hash's: stored by more than one
    // state; and while retired, its place in retired plus one.
    static constexpr uint32_t kShared = 0x80000000u;
    static constexpr uint32_t kPlaceShift = 16;
    static constexpr uint32_t kPlaceMask = 0x7fff;
    static_assert(kRetiredZones < kPlaceMask);

    void retireItem(Item* item);
    void takeBack(Item* item);
    // Stops retiring, freeing the retired zones.
    void stopRetiring();
    void freeItem(Item* item);

    // A ring of retired items, the oldest at nextRetired (null where one
    // was taken back).
    Item* retired[kRetiredZones] = {};
    uint32_t nextRetired = 0;
    bool retiring = true;
    uint64_t retirements = 0;
    uint64_t takenBack = 0;
    bool exact = true;
    uint32_t scratchDim = 13;
    std::unique_ptr<dbm_bound_t[]> scratch;
    DecodedZoneCache decoded;
    RowZeroCache rowsZero;
};

}  // namespace storage

#endif
