#ifndef TESSEL_VERIFIER_STORAGE_PASSED_LIST_FACTORIES_H
#define TESSEL_VERIFIER_STORAGE_PASSED_LIST_FACTORIES_H

// The passed lists of the liveness search, each new and owned by the caller
// (the bit-state one is BitStatePassedList::create).

#include "verifier/storage/passed_list.h"

// Over a new ConvexHullStateSet.
PassedList* createConvexHullPassedList();
// Over a new StorageStateSet.
PassedList* createStoragePassedList();

#endif
