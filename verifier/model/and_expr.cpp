/*
 * Answers for a conjunction by asking both operands and combining their results. Filtering is the
 * involved case: a convex second operand narrows what the first one left in the same list,
 * otherwise each state is moved out, filtered as one copy per operand and the pieces are
 * intersected. A list owns the states in it, so every step hands a state on or releases it, also
 * while an exception passes.
 */
#include "verifier/model/and_expr.h"

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <utility>

#include "verifier/model/or_expr.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/tctl_visitor.h"

AndExpr::AndExpr(TCTLExpressionRef first, TCTLExpressionRef second)
    : first(std::move(first)), second(std::move(second)) {}

AndExpr::~AndExpr() {
    second = nullptr;
    first = nullptr;
}

void AndExpr::accept(TCTLVisitor& visitor) {
    first->accept(visitor);
    second->accept(visitor);
    visitor.visitAndExpr(this);
}

std::ostream& AndExpr::print(std::ostream& out) const {
    out << "(";
    first->print(out) << " and ";
    return second->print(out) << ")";
}

TCTLExpressionRef AndExpr::negate() {
    return TCTLExpressionRef(new OrExpr(first->negate(), second->negate()));
}

// The second operand is not evaluated when the first is false, so an error it would raise then
// does not surface.
bool AndExpr::evaluate(PublicState& state) {
    return first->evaluate(state) && second->evaluate(state);
}

namespace {

void releaseAll(StateList& list) {
    for (SymbolicState* state : list) SymbolicState::release(state);
    list.clear();
}

// Appends to `out` every non-empty intersection of a part on the left with
// one on the right.
void intersectPairwise(const StateList& left, const StateList& right, StateList& out) {
    for (const SymbolicState* a : left) {
        for (const SymbolicState* b : right) {
            // Each pair narrows a copy of its own, since one left part may meet several right
            // parts: two left and three right give up to six results.
            SymbolicState* both = SymbolicState::clone(a);
            if (!region::intersect(both->zone, b->zone)) {
                SymbolicState::release(both);
                continue;
            }
            try {
                out.push_back(both);
            } catch (...) {
                SymbolicState::release(both);
                throw;
            }
        }
    }
}

}  // namespace

void AndExpr::filter(StateList& list) {
    if (second->isConvex()) {
        first->filter(list);
        second->filter(list);
        return;
    }
    StateList result;
    StateList left;
    StateList right;
    std::size_t k = 0;
    try {
        // With room for one state each, the pushes below cannot fail.
        left.reserve(1);
        right.reserve(1);
        for (; k < list.size(); ++k) {
            left.push_back(list[k]);
            // The null marks that left now owns the state; the handler below reads it to tell
            // whether slot k still belongs to the list.
            list[k] = nullptr;
            // Cloned before the first operand filters, so that the second one sees the whole
            // state.
            right.push_back(SymbolicState::clone(left.front()));
            first->filter(left);
            // With nothing on the left no pair exists, so the second operand's work is saved; the
            // unfiltered copy is released below.
            if (!left.empty()) second->filter(right);
            intersectPairwise(left, right, result);
            releaseAll(left);
            releaseAll(right);
        }
    } catch (...) {
        // The states not yet filtered stay, owned; the state at hand goes
        // with its pieces, and the parts made so far go too. Nothing here
        // allocates: this may run because memory ran out.
        releaseAll(left);
        releaseAll(right);
        releaseAll(result);
        // A failure at k = 2 after the slot was nulled gives rest = 3, and the three null slots
        // go. If reserve fails at k = 0 the slot is still set, so rest = 0 and nothing is erased.
        // The min covers an empty list, where rest is 1.
        const std::size_t rest = k < list.size() && list[k] != nullptr ? k : k + 1;
        list.erase(list.begin(),
                   list.begin() + static_cast<std::ptrdiff_t>(std::min(rest, list.size())));
        throw;
    }
    // Every slot of the old list is null by now, so dropping it with result loses no state.
    list.swap(result);
}

void AndExpr::collectDisjuncts(Disjuncts& disjuncts) {
    Disjuncts left;
    Disjuncts right;
    first->collectDisjuncts(left);
    second->collectDisjuncts(right);
    // Two conjunctions on the left and three on the right append six, each holding a's members
    // before b's; an empty side appends none.
    for (const Conjunction& a : left) {
        for (const Conjunction& b : right) {
            Conjunction& joined = disjuncts.emplace_back(a);
            joined.insert(joined.end(), b.begin(), b.end());
        }
    }
}

bool AndExpr::isDataOnly() const {
    return first->isDataOnly() && second->isDataOnly();
}

bool AndExpr::isConvex() const {
    return first->isConvex() && second->isConvex();
}
