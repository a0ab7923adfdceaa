#include "pipeline/connectable_collection.h"

#include <utility>

namespace pipeline {

ConnectableCollection::~ConnectableCollection() {
    clear();
}

void ConnectableCollection::add(Connectable* member) {
    // The member is ours from the call on, also when there is no room to
    // note it.
    try {
        members.push_back(member);
    } catch (...) {
        delete member;
        throw;
    }
}

// By index: a member that adds a member while it is notified does not
// invalidate the walk (the newcomer is not part of this pass).
void ConnectableCollection::initialiseAll() {
    for (std::size_t i = members.size(); i-- > 0;) members[i]->initialise();
}

void ConnectableCollection::finishAll() {
    for (std::size_t i = members.size(); i-- > 0;) members[i]->finish();
}

void ConnectableCollection::setPropertyAll(const char* key, const void* value) {
    for (std::size_t i = members.size(); i-- > 0;) members[i]->setProperty(key, value);
}

void ConnectableCollection::clear() {
    // Detach first, so a member's destructor never sees a half-cleared list.
    std::vector<Connectable*> doomed = std::exchange(members, {});
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) delete *it;
}

}  // namespace pipeline
