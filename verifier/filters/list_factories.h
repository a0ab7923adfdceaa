#ifndef TESSEL_VERIFIER_FILTERS_LIST_FACTORIES_H
#define TESSEL_VERIFIER_FILTERS_LIST_FACTORIES_H

// The values of "old-quellant:PWLISTFACTORY" and
// "old-quellant:PASSEDLISTFACTORY": plain functions that make a new list,
// owned by the caller. They travel as property values cast to const void*
// (listFactoryValue) and are read back with the matching cast.

#include "verifier/storage/passed_list.h"
#include "verifier/storage/passed_waiting_list.h"

using PassedWaitingListFactory = PassedWaitingList* (*)();
using PassedListFactory = PassedList* (*)();

template <typename Factory>
inline const void* listFactoryValue(Factory factory) {
    return reinterpret_cast<const void*>(factory);
}

template <typename Factory>
inline Factory listFactoryFrom(const void* value) {
    return reinterpret_cast<Factory>(const_cast<void*>(value));
}

#endif
