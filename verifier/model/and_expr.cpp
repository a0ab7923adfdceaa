#include "verifier/model/and_expr.h"

#include <ostream>
#include <utility>

#include "verifier/model/or_expr.h"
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

bool AndExpr::evaluate(PublicState& state) {
    return first->evaluate(state) && second->evaluate(state);
}

void AndExpr::filter(StateList& list) {
    first->filter(list);
    second->filter(list);
}

void AndExpr::collectDisjuncts(Disjuncts& disjuncts) {
    Disjuncts left;
    Disjuncts right;
    first->collectDisjuncts(left);
    second->collectDisjuncts(right);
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
