/*
 * Supplies defaults for formulas that need no splitting: filtering tests each state once and
 * compacts the list in place.
 */
#include "verifier/model/tctl_expression.h"

#include <cstddef>
#include <ostream>

#include "verifier/model/symbolic_state.h"

std::ostream& operator<<(std::ostream& out, const TCTLExpression& formula) {
    return formula.print(out);
}

void AbstractTCTLExpression::filter(StateList& list) {
    // Slots below kept hold survivors. If B of A, B, C fails, C moves to slot 1 and the list
    // shrinks to 2. The handler erases from kept up to k, where pointers are stale.
    std::size_t kept = 0;
    std::size_t k = 0;
    try {
        for (; k < list.size(); ++k) {
            SymbolicState* state = list[k];
            if (evaluate(*state)) {
                list[kept++] = state;
            } else {
                SymbolicState::release(state);
            }
        }
    } catch (...) {
        // The state that failed and the ones after it stay in the list.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(kept),
                   list.begin() + static_cast<std::ptrdiff_t>(k));
        throw;
    }
    list.resize(kept);
}

void AbstractTCTLExpression::collectDisjuncts(Disjuncts& disjuncts) {
    disjuncts.emplace_back();
    disjuncts.back().emplace_back(this);
}
