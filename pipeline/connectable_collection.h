#ifndef TESSEL_PIPELINE_CONNECTABLE_COLLECTION_H
#define TESSEL_PIPELINE_CONNECTABLE_COLLECTION_H

#include <vector>

#include "pipeline/connectable.h"

namespace pipeline {

// Owns pipeline members. Every pass over them, deletion included, runs from
// the newest member to the oldest.
class ConnectableCollection {
  public:
    ConnectableCollection() = default;
    ConnectableCollection(const ConnectableCollection&) = delete;
    ConnectableCollection& operator=(const ConnectableCollection&) = delete;
    virtual ~ConnectableCollection();

    // Takes ownership, even when it throws (the member is then deleted);
    // the member becomes the newest.
    void add(Connectable* member);

    void initialiseAll();
    void finishAll();
    void setPropertyAll(const char* key, const void* value);

    // Deletes every member, newest first.
    void clear();

    bool empty() const { return members.empty(); }
    std::size_t size() const { return members.size(); }

  private:
    // Oldest first; walked backwards.
    std::vector<Connectable*> members;
};

}  // namespace pipeline

#endif
