#ifndef TESSEL_VERIFIER_FILTERS_LIST_SETTINGS_H
#define TESSEL_VERIFIER_FILTERS_LIST_SETTINGS_H

// The settings a passed/waiting list copies from the properties it receives,
// remembered by an owner that may have to replace its list with a fresh one
// from the factory (after a failed search, or to start a search empty). The
// factory itself sets "old-quellant:REDUCE"; statistics are attached per
// search by their own key.

#include <cstdint>

#include "pipeline/property_keys.h"
#include "verifier/model/system.h"
#include "verifier/storage/passed_waiting_list.h"

class ListSettings {
  public:
    // Remembers what a list would copy from this property.
    void note(const char* key, const void* value) {
        if (key == pipeline::KEY_SYSTEM) {
            system = static_cast<System*>(const_cast<void*>(value));
        } else if (key == pipeline::KEY_LU_SIMULATION) {
            simulation = value;
        } else if (value == nullptr) {
            return;
        } else if (key == pipeline::KEY_REUSE_KEYS) {
            reuseKeys = *static_cast<const bool*>(value);
            reuseKeysSet = true;
        } else if (key == pipeline::KEY_EXACT_RELATION) {
            exactRelation = *static_cast<const bool*>(value);
            exactRelationSet = true;
        } else if (key == pipeline::KEY_PASSEDSIZE) {
            passedSize = *static_cast<const uint32_t*>(value);
            passedSizeSet = true;
        }
    }
    // Gives a fresh list the settings noted.
    void apply(PassedWaitingList& list) const {
        if (system) list.setProperty(pipeline::KEY_SYSTEM, system.get());
        if (reuseKeysSet) list.setProperty(pipeline::KEY_REUSE_KEYS, &reuseKeys);
        if (exactRelationSet) list.setProperty(pipeline::KEY_EXACT_RELATION, &exactRelation);
        if (passedSizeSet) list.setProperty(pipeline::KEY_PASSEDSIZE, &passedSize);
        list.setProperty(pipeline::KEY_LU_SIMULATION, simulation);
    }

  private:
    base::Ref<System> system;
    // What the bounds of simulation point to, or null (not copied).
    const void* simulation = nullptr;
    bool reuseKeys = false;
    bool reuseKeysSet = false;
    bool exactRelation = true;
    bool exactRelationSet = false;
    uint32_t passedSize = 0;
    bool passedSizeSet = false;
};

#endif
