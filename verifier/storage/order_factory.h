#ifndef TESSEL_VERIFIER_STORAGE_ORDER_FACTORY_H
#define TESSEL_VERIFIER_STORAGE_ORDER_FACTORY_H

// The waiting order of an order code: 0 first in first out, 1 last in first
// out, 2 smallest priority first; null for any other code.

#include <cstdint>

#include "verifier/storage/priority_order.h"
#include "verifier/storage/queue_order.h"
#include "verifier/storage/stack_order.h"

template <typename T>
StateOrder<T>* createStateOrder(uint32_t code) {
    switch (code) {
        case 0:
            return new QueueOrder<T>;
        case 1:
            return new StackOrder<T>;
        case 2:
            return new PriorityOrder<T>;
        default:
            return nullptr;
    }
}

#endif
