#ifndef TESSEL_VERIFIER_STORAGE_COMPOUND_PASSED_WAITING_LIST_H
#define TESSEL_VERIFIER_STORAGE_COMPOUND_PASSED_WAITING_LIST_H

// A list built from parts (its state set and its order) that each hear the
// pipeline notifications, newest part first, and die with the list.

#include "pipeline/connectable_collection.h"
#include "verifier/storage/passed_waiting_list.h"

class CompoundPassedWaitingList : public PassedWaitingList {
  public:
    void setProperty(const char* key, const void* value) override {
        parts.setPropertyAll(key, value);
    }
    void initialise() override { parts.initialiseAll(); }
    void finish() override { parts.finishAll(); }

  protected:
    pipeline::ConnectableCollection parts;
};

#endif
