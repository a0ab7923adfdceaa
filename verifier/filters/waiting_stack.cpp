/*
 * Pending transitions sit in a vector whose back is the top, with the edge array interned on the
 * way in; a part goes with its item and is released by get and clear, or handed over by take.
 */
#include "verifier/filters/waiting_stack.h"

#include "verifier/model/symbolic_state.h"

bool WaitingStack::put(SuccessorPair* item) {
    if (!item->second.isEmpty()) {
        items.push_back({item->first, ConstEdgeArray::intern(item->second), nullptr});
    }
    return true;
}

void WaitingStack::push(SymbolicState* state, ConstEdgeArray edges, SymbolicState* part) {
    try {
        items.push_back({state, ConstEdgeArray::intern(edges), part});
    } catch (...) {
        // The part is in no item yet, so clear would never release it.
        SymbolicState::release(part);
        throw;
    }
}

// Popping releases nothing: the caller now owns out.part.
bool WaitingStack::take(Item& out) {
    if (items.empty()) return false;
    out = items.back();
    items.pop_back();
    return true;
}

bool WaitingStack::get(SuccessorPair* out) {
    Item item;
    if (!take(item)) return false;
    SymbolicState::release(item.part);
    *out = SuccessorPair(item.state, item.edges);
    return true;
}

void WaitingStack::clear() {
    for (Item& item : items) SymbolicState::release(item.part);
    items.clear();
}
