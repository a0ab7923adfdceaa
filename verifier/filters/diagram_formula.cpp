#include "verifier/filters/diagram_formula.h"

#include <cstddef>

#include "base/room_for_more.h"

#include "cdd/reduce.h"
#include "cdd/zone_conversion.h"
#include "verifier/model/bug.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/region.h"

namespace {

// The part needs the whole state, not a recorder standing in for it.
SymbolicState* symbolic(PublicState& state) {
    SymbolicState* symbolicState = state.getSymbolicState();
    if (symbolicState == nullptr) throw Bug("The deadlock predicate needs a symbolic state");
    return symbolicState;
}

}  // namespace

void appendZones(const SymbolicState* origin, CDDHandle part, StateList& out) {
    const uint32_t dimension = ClockInfo::size();
    while (part.get() != cdd_false) {
        // The list's room comes before the part it holds: a part is never
        // made without a place that owns it.
        base::roomForMore(out, 1);
        SymbolicState* zonePart = SymbolicState::cloneWithoutZone(origin);
        out.push_back(zonePart);
        part = cdd_extract_dbm(part, region::matrix(zonePart->zone), dimension);
        part = cdd_reduce(part);
        if (region::isEmpty(zonePart->zone)) {
            out.pop_back();
            SymbolicState::release(zonePart);
        }
    }
}

bool DiagramFormula::evaluate(PublicState& state) {
    return satisfyingPart(symbolic(state)).get() != cdd_false;
}

void DiagramFormula::filter(StateList& list) {
    StateList result;
    std::size_t k = 0;
    try {
        for (; k < list.size(); ++k) {
            SymbolicState* state = list[k];
            appendZones(state, satisfyingPart(state), result);
            SymbolicState::release(state);
            list[k] = nullptr;
        }
    } catch (...) {
        // The list keeps the states not yet split, owned; the parts made so
        // far go. Nothing here allocates: this may run because memory ran
        // out.
        for (SymbolicState* part : result) SymbolicState::release(part);
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(k));
        throw;
    }
    list.swap(result);
}
