/*
 * Splits states along a diagram that a callback computes: each zone extracted from it goes into a
 * clone of the state, and the clones replace the state in the list.
 */
#include "verifier/filters/deadlock_split.h"

#include <cstddef>

#include "cdd/reduce.h"
#include "cdd/zone_conversion.h"
#include "verifier/model/bug.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/region.h"

namespace deadlock_split {

SymbolicState* symbolic(PublicState& state) {
    SymbolicState* symbolicState = state.getSymbolicState();
    if (symbolicState == nullptr) throw Bug("The deadlock predicate needs a symbolic state");
    return symbolicState;
}

void replaceByParts(StateList& list, PartFunction part, void* context) {
    StateList result;
    std::size_t k = 0;
    try {
        const uint32_t dimension = ClockInfo::size();
        for (; k < list.size(); ++k) {
            SymbolicState* state = list[k];
            CDDHandle rest = part(context, state);
            while (rest.get() != cdd_false) {
                SymbolicState* zonePart = SymbolicState::cloneWithoutZone(state);
                result.push_back(zonePart);
                rest = cdd_extract_dbm(rest, region::matrix(zonePart->zone), dimension);
                // Paths that no valuation satisfies may remain, so without reducing, the test
                // against cdd_false could miss an empty rest.
                rest = cdd_reduce(rest);
                if (region::isEmpty(zonePart->zone)) {
                    result.pop_back();
                    SymbolicState::release(zonePart);
                }
            }
            SymbolicState::release(state);
            list[k] = nullptr;
        }
    } catch (...) {
        // Slot k still holds its state when part throws: with three states and a throw on the
        // second, the list becomes the first one's parts, then states two and three.
        result.insert(result.end(), list.begin() + static_cast<std::ptrdiff_t>(k), list.end());
        list.swap(result);
        throw;
    }
    list.swap(result);
}

}  // namespace deadlock_split
