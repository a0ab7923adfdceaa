/*
 * Joins two formulas, merging a pair of clock conjunctions into one.
 */
#include "verifier/model/make_and.h"

#include <typeinfo>
#include <utility>

#include "verifier/model/and_expr.h"
#include "verifier/model/clock_expr.h"

TCTLExpressionRef makeAnd(TCTLExpressionRef a, TCTLExpressionRef b) {
    // typeid matches ClockExpr exactly, so an object of a derived class goes to AndExpr, as does a
    // null operand, which must not be dereferenced here.
    if (a && b && typeid(*a) == typeid(ClockExpr) && typeid(*b) == typeid(ClockExpr)) {
        auto* left = static_cast<ClockExpr*>(a.get());
        const auto& right = static_cast<const ClockExpr&>(*b);
        if (left->getReferenceCount() == 1) {
            left->addConstraints(right);
            return a;
        }
        auto* joined = new ClockExpr(*left);
        joined->addConstraints(right);
        return TCTLExpressionRef(joined);
    }
    return TCTLExpressionRef(new AndExpr(std::move(a), std::move(b)));
}
