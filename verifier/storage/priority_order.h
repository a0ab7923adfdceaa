#ifndef TESSEL_VERIFIER_STORAGE_PRIORITY_ORDER_H
#define TESSEL_VERIFIER_STORAGE_PRIORITY_ORDER_H

// Smallest priority first; among equal priorities the newest entry first,
// unless "old-quellant:RANDOMISE" makes each entry join a random end of its
// priority's list. The priority function ("old-quellant:PRIORITYFUNCTION")
// decides; without one every entry has priority 0.

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>

#include "pipeline/property_keys.h"
#include "verifier/storage/state_order.h"

using PriorityFunction = int32_t (*)(const SymbolicState* state);

template <typename T>
class PriorityOrder : public StateOrder<T> {
  public:
    void setProperty(const char* key, const void* value) override {
        if (key == pipeline::KEY_RANDOMISE) {
            // The pointer itself says on or off, not what it points to.
            randomise = value != nullptr;
        } else if (key == pipeline::KEY_PRIORITYFUNCTION) {
            priority = reinterpret_cast<PriorityFunction>(const_cast<void*>(value));
        }
    }

    void put(SymbolicState* state, const T& entry) override {
        // Orders cloned for new layers start without a function: until one
        // arrives, every entry has priority 0.
        const auto [at, made] = lists.try_emplace(priority != nullptr ? priority(state) : 0);
        std::deque<T>& list = at->second;
        try {
            if (randomise && (std::rand() & 1) != 0) {
                list.push_back(entry);
            } else {
                list.push_front(entry);
            }
        } catch (...) {
            // A put that fails adds nothing, not even an empty list, which
            // get would take for the smallest priority's.
            if (made) lists.erase(at);
            throw;
        }
        ++count;
    }

    bool get(T& out) override {
        if (count == 0) return false;
        --count;
        auto smallest = lists.begin();
        out = smallest->second.front();
        smallest->second.pop_front();
        if (smallest->second.empty()) lists.erase(smallest);
        return true;
    }

    int32_t size() override { return count; }
    StateOrder<T>* clone() override { return new PriorityOrder; }

    bool isRandomised() const { return randomise; }

  private:
    int32_t count = 0;
    std::map<int32_t, std::deque<T>> lists;
    bool randomise = false;
    PriorityFunction priority = nullptr;
};

#endif
