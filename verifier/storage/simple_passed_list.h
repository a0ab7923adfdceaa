#ifndef TESSEL_VERIFIER_STORAGE_SIMPLE_PASSED_LIST_H
#define TESSEL_VERIFIER_STORAGE_SIMPLE_PASSED_LIST_H

// A passed list over a state set: a successor covered by a recorded state is
// dropped. The set (owned) hears every pipeline notification.

#include <memory>

#include "verifier/model/symbolic_state.h"
#include "verifier/storage/passed_list.h"
#include "verifier/storage/state_set.h"

template <typename Key>
class SimplePassedList : public PassedList {
  public:
    explicit SimplePassedList(StateSet<Key>* set) : set(set) {}

    bool put(SuccessorPair* item) override {
        bool known;
        try {
            known = set->contains(item->first);
        } catch (...) {
            SymbolicState::release(item->first);
            throw;
        }
        if (known) {
            SymbolicState::release(item->first);
            return false;
        }
        this->next->put(item);
        return true;
    }
    void add(SymbolicState* state) override {
        Key key{};
        set->add(state, false, key, false);
    }
    // No entry of a passed list is locked or marked: sweep frees them all.
    void clear() override { set->sweep(); }

    void initialise() override { set->initialise(); }
    void finish() override { set->finish(); }
    void setProperty(const char* key, const void* value) override { set->setProperty(key, value); }

    StateSet<Key>* getSet() const { return set.get(); }

  private:
    std::unique_ptr<StateSet<Key>> set;
};

#endif
