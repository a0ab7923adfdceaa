/*
 * Evaluates, splits and rewrites a disjunction by handing the work to its two operands. A convex
 * disjunction can be evaluated on one state; others go through filter, which turns a list of
 * states into the parts satisfying either side. States in a list are raw pointers that must be
 * released by hand, so filter accounts for each one it clones or drops, also when an operand
 * throws.
 */
#include "verifier/model/or_expr.h"

#include <cstddef>
#include <ostream>
#include <utility>

#include "verifier/model/bug.h"
#include "verifier/model/make_and.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/tctl_visitor.h"

namespace {

void releaseAll(StateList& list) {
    for (SymbolicState* state : list) SymbolicState::release(state);
    list.clear();
}

std::ostream& printOperand(std::ostream& out, const TCTLExpressionRef& operand) {
    if (!operand) return out << "(NULL)";
    return operand->print(out);
}

}  // namespace

OrExpr::OrExpr(TCTLExpressionRef first, TCTLExpressionRef second)
    : first(std::move(first)), second(std::move(second)) {}

OrExpr::~OrExpr() {
    second = nullptr;
    first = nullptr;
}

void OrExpr::accept(TCTLVisitor& visitor) {
    first->accept(visitor);
    second->accept(visitor);
    visitor.visitOrExpr(this);
}

std::ostream& OrExpr::print(std::ostream& out) const {
    out << "(";
    printOperand(out, first) << " or ";
    return printOperand(out, second) << ")";
}

TCTLExpressionRef OrExpr::negate() {
    return makeAnd(first->negate(), second->negate());
}

bool OrExpr::evaluate(PublicState& state) {
    // A first operand with a clock part could empty the zone before the
    // second is tried; callers split such disjunctions with filter instead.
    if (!isConvex()) throw Bug("OrExpr::evaluate on a non-convex disjunction");
    // If the first operand holds, the second is not tried, so a clock part in it does not narrow
    // the zone.
    return first->evaluate(state) || second->evaluate(state);
}

void OrExpr::filter(StateList& list) {
    StateList copies;
    copies.reserve(list.size());
    try {
        // Cloning comes before filtering, so the second operand works on the full states and not
        // on what the first left of them.
        for (SymbolicState* state : list) copies.push_back(SymbolicState::clone(state));
        first->filter(list);
        second->filter(copies);
    } catch (...) {
        // The clones are known only here, so they are released before the exception goes on; the
        // list stays with the caller.
        releaseAll(copies);
        throw;
    }

    if (!list.empty() && !copies.empty()) {
        std::size_t keptCopies = 0;
        for (SymbolicState* copy : copies) {
            bool covered = false;
            std::size_t kept = 0;
            // Compacts the list in place: kept never passes k, so no unread entry is overwritten.
            // If the copy includes the first of two parts and is unrelated to the second, the
            // second moves to slot 0, the list shrinks to 1 and the copy survives.
            for (std::size_t k = 0; k < list.size(); ++k) {
                SymbolicState* part = list[k];
                if (covered || part->getTraceId() != copy->getTraceId()) {
                    list[kept++] = part;
                    continue;
                }
                switch (part->relation(*copy)) {
                    case 1:  // the first disjunct's part contains the copy
                        covered = true;
                        list[kept++] = part;
                        break;
                    // The copy includes this part, so the part goes and the copy stays; only one
                    // of the two may be dropped.
                    case 2:
                    case 3:
                        SymbolicState::release(part);
                        break;
                    default:
                        list[kept++] = part;
                        break;
                }
            }
            list.resize(kept);
            if (covered) {
                SymbolicState::release(copy);
            } else {
                copies[keptCopies++] = copy;
            }
        }
        copies.resize(keptCopies);
    }
    try {
        // Once inserted, the copies belong to the list; if the insertion throws, they are still
        // owned here.
        list.insert(list.end(), copies.begin(), copies.end());
    } catch (...) {
        releaseAll(copies);
        throw;
    }
}

void OrExpr::collectDisjuncts(Disjuncts& disjuncts) {
    first->collectDisjuncts(disjuncts);
    second->collectDisjuncts(disjuncts);
}

bool OrExpr::isDataOnly() const {
    return first->isDataOnly() && second->isDataOnly();
}

bool OrExpr::isConvex() const {
    return first->isDataOnly() && second->isConvex();
}
