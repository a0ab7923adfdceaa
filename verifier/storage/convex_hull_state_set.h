#ifndef TESSEL_VERIFIER_STORAGE_CONVEX_HULL_STATE_SET_H
#define TESSEL_VERIFIER_STORAGE_CONVEX_HULL_STATE_SET_H

// One full state copy per discrete part: a state whose discrete part is
// stored already widens the stored zone to the convex union of both, so the
// set over-approximates what it was given. Costs are not considered.

#include <cstdint>

#include "base/object.h"
#include "verifier/model/system.h"
#include "verifier/storage/abstract_state_set.h"

class ConvexHullStateSet : public AbstractStateSet {
  public:
    ConvexHullStateSet() = default;
    ~ConvexHullStateSet() override;

    static ConvexHullStateSet* create() { return new ConvexHullStateSet; }

    void setProperty(const char* key, const void* value) override;
    void unpack(StateKey key, SymbolicState* state) override;
    StateSet* clone() override;

  protected:
    StateSetEntry* pack(SymbolicState* state) override;
    void freeEntry(StateSetEntry* entry) override;
    uint32_t compareForAdd(StateSetEntry* entry, SymbolicState* state) override;
    // A state whose zone is not inside the stored one is widened to the
    // union with it, and is not covered.
    bool isCovered(StateSetEntry* entry, SymbolicState* state) override;

  private:
    base::Ref<System> system;
    // The entry header and a state block of the System.
    uint32_t entryWords = 0;
};

#endif
