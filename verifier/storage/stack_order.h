/*
 * Keeps the entries in a vector whose back is the top of the stack: after put a, put b, get yields
 * b, then a.
 */
#ifndef TESSEL_VERIFIER_STORAGE_STACK_ORDER_H
#define TESSEL_VERIFIER_STORAGE_STACK_ORDER_H

// Last in, first out: depth-first search.

#include <cstdint>
#include <vector>

#include "verifier/storage/state_order.h"

template <typename T>
class StackOrder : public StateOrder<T> {
  public:
    void put(SymbolicState* /*state*/, const T& entry) override { entries.push_back(entry); }
    bool get(T& out) override {
        if (entries.empty()) return false;
        out = entries.back();
        entries.pop_back();
        return true;
    }
    int32_t size() override { return static_cast<int32_t>(entries.size()); }
    // The inherited peek stays in force and returns 0, so a list over this order prefetches
    // nothing.
    StateOrder<T>* clone() override { return new StackOrder; }

  private:
    std::vector<T> entries;
};

#endif
