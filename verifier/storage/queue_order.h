/*
 * Keeps waiting entries in a deque, appended at the back and taken from the front, so that they
 * leave in the order they came, whatever state comes with them.
 */
#ifndef TESSEL_VERIFIER_STORAGE_QUEUE_ORDER_H
#define TESSEL_VERIFIER_STORAGE_QUEUE_ORDER_H

// First in, first out: breadth-first search.

#include <cstdint>
#include <deque>

#include "verifier/storage/state_order.h"

template <typename T>
class QueueOrder : public StateOrder<T> {
  public:
    void put(SymbolicState* /*state*/, const T& entry) override { entries.push_back(entry); }
    bool get(T& out) override {
        if (entries.empty()) return false;
        out = entries.front();
        entries.pop_front();
        return true;
    }
    int32_t size() override { return static_cast<int32_t>(entries.size()); }
    // Copies the entries that get would return next, in that order, and removes none; out needs
    // room for the smaller of count and size().
    uint32_t peek(T* out, uint32_t count) const override {
        uint32_t written = 0;
        for (auto it = entries.begin(); written < count && it != entries.end(); ++it) {
            out[written++] = *it;
        }
        return written;
    }
    StateOrder<T>* clone() override { return new QueueOrder; }

  private:
    std::deque<T> entries;
};

#endif
