#ifndef TESSEL_VERIFIER_MODEL_TCTL_EXPRESSION_H
#define TESSEL_VERIFIER_MODEL_TCTL_EXPRESSION_H

// State formulas: data conditions and clock constraints joined by
// conjunction and disjunction, used as location invariants, clock guards and
// query predicates. Evaluating a formula on a state says whether the state
// satisfies it and restricts the state's zone to the part that does;
// filtering a list of states keeps only the satisfying parts, splitting
// states over disjunctions.
//
// evaluate and filter let exactly one error out: CannotEvaluateExpression
// from an expression (std::bad_alloc aside).

#include <iosfwd>
#include <vector>

#include "base/object.h"
#include "verifier/model/state_list.h"

class PublicState;
class TCTLVisitor;
class TCTLExpression;

using TCTLExpressionRef = base::Ref<TCTLExpression>;
// A conjunction of formulas, and a disjunction of such conjunctions.
using Conjunction = std::vector<TCTLExpressionRef>;
using Disjuncts = std::vector<Conjunction>;

class TCTLExpression : public base::Object {
  public:
    // Operands first, then the formula itself.
    virtual void accept(TCTLVisitor& visitor) = 0;
    // A constant of each class.
    virtual bool kindFlag() const = 0;
    virtual std::ostream& print(std::ostream& out) const = 0;
    // A new formula equivalent to the negation.
    virtual TCTLExpressionRef negate() = 0;
    // True when the state satisfies the formula; clock parts restrict the
    // zone, also when it becomes empty.
    virtual bool evaluate(PublicState& state) = 0;
    // Keeps the satisfying parts of the list's states in the list and
    // releases the rest. When it throws, the list holds only states the
    // caller still owns (some of them, or their parts), and nothing was
    // allocated on the way out.
    virtual void filter(StateList& list) = 0;
    // Appends the formula as a disjunction of conjunctions.
    virtual void collectDisjuncts(Disjuncts& disjuncts) = 0;
    // No clock part.
    virtual bool isDataOnly() const = 0;
    // The satisfying part of one state is always a single zone.
    virtual bool isConvex() const = 0;
};

std::ostream& operator<<(std::ostream& out, const TCTLExpression& formula);

// The defaults of filter and collectDisjuncts that every concrete formula
// starts from.
class AbstractTCTLExpression : public TCTLExpression {
  public:
    // Evaluates the formula on each state in turn; drops (and releases) the
    // states that do not satisfy it and keeps the others, restricted, in
    // their order.
    void filter(StateList& list) override;
    // One conjunction holding the formula itself.
    void collectDisjuncts(Disjuncts& disjuncts) override;
};

#endif
