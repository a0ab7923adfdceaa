/*
 * Turns a kind number into a new state set and pairs it with a waiting order through
 * SimplePassedWaitingList::create.
 */
#include "verifier/storage/simple_passed_waiting_list.h"

#include "verifier/storage/convex_hull_state_set.h"
#include "verifier/storage/storage_state_set.h"

PassedWaitingList* createSimplePassedWaitingList(uint32_t orderCode, uint32_t setKind) {
    StateSet<StateKey>* set;
    switch (setKind) {
        case 0:
            set = StorageStateSet::create();
            break;
        case 1:
            set = ConvexHullStateSet::create();
            break;
        default:
            return nullptr;
    }
    // create owns the set from here and deletes it for an unknown code.
    return SimplePassedWaitingList<StateKey>::create(set, orderCode);
}
template class SimplePassedWaitingList<StateKey>;
