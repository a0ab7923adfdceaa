#ifndef TESSEL_VERIFIER_STORAGE_STATE_ORDER_H
#define TESSEL_VERIFIER_STORAGE_STATE_ORDER_H

// The waiting half of a passed/waiting list: the entries of stored states not
// yet explored, handed out one at a time in the order that makes the search
// breadth first, depth first or by priority. Entries are copied in and out by
// value; an order never owns or looks into them.

#include <cstdint>

#include "pipeline/connectable.h"

class SymbolicState;

template <typename T>
class StateOrder : public pipeline::Connectable {
  public:
    // Adds the entry naming the stored form of `state`; only an order that
    // ranks its entries looks at the state.
    virtual void put(SymbolicState* state, const T& entry) = 0;
    // Removes one entry into out; false (out untouched) when empty.
    virtual bool get(T& out) = 0;
    virtual int32_t size() = 0;
    // Writes up to `count` of the entries that the next gets would hand out,
    // in that order, when the order can tell without work; only for
    // bringing their memory nearer. Returns how many it wrote.
    virtual uint32_t peek(T* /*out*/, uint32_t /*count*/) const { return 0; }
    // A new, empty order of the same class, owned by the caller; properties
    // are not copied.
    virtual StateOrder* clone() = 0;
};

#endif
