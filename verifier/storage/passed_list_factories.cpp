/*
 * Builds passed lists by handing a newly created state set to a SimplePassedList.
 */
#include "verifier/storage/passed_list_factories.h"

#include "verifier/storage/convex_hull_state_set.h"
#include "verifier/storage/simple_passed_list.h"
#include "verifier/storage/storage_state_set.h"

PassedList* createConvexHullPassedList() {
    return new SimplePassedList<StateKey>(ConvexHullStateSet::create());
}

PassedList* createStoragePassedList() {
    return new SimplePassedList<StateKey>(StorageStateSet::create());
}
// Emits the template's members in this unit, for others to link against.
template class SimplePassedList<StateKey>;
