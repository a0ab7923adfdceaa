/*
 * Fills in what a location knows about itself. The constructor takes identity and flags, the
 * setters attach formulas later, and resetChannelBits and findInvariantBounds derive further data
 * from the global channel and clock tables. Both use the table sizes at the moment of the call, so
 * the tables must be filled first, and the invariant must be set before its bounds are worked out.
 * Process::finalise calls the two in turn before it sets channel bits.
 */
#include "verifier/model/location.h"

#include <ostream>
#include <utility>

#include "verifier/model/bound_value_check.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/clock_constant_limit.h"
#include "verifier/model/clock_expr.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/edge.h"
#include "verifier/model/tctl_expression_adaptor.h"

Location::Location(int32_t globalIndex, int32_t processIndex, int32_t number, std::string name,
                   bool committed, bool urgent)
    : globalIndex(globalIndex),
      number(number),
      committed(committed),
      urgent(urgent),
      name(std::move(name)),
      processIndex(processIndex) {}

Location::Location(const Location&) = default;
Location& Location::operator=(const Location&) = default;
Location::~Location() = default;

void Location::setInvariant(TCTLExpressionRef formula, std::string text) {
    invariant = std::move(formula);
    invariantText = std::move(text);
}

void Location::setCostRate(ExpressionRef rate) {
    costRate = std::move(rate);
}

void Location::resetChannelBits() {
    channelBits = ChannelBits(ChannelInfo::size());
    urgentChannelBits = ChannelBits(ChannelInfo::size());
}

// The flag becomes true only at a successful end, so readers must test it first: an empty list
// means "no bound" only when the flag is true.
void Location::findInvariantBounds() {
    invariantBounds.clear();
    hasInvariantBounds = false;
    if (!invariant) {
        hasInvariantBounds = true;
        return;
    }
    if (const auto* data = dynamic_cast<const TCTLExpressionAdaptor*>(invariant.get())) {
        // A location without invariant has the invariant true.
        Expression* value = data->getExpression();
        // The state-independence test must come first, because evaluate gets a null state. A
        // constant 0 leaves the flag false.
        hasInvariantBounds = value->isStateIndependent() && value->evaluate(nullptr) != 0;
        return;
    }
    const auto* clockExpr = dynamic_cast<const ClockExpr*>(invariant.get());
    if (clockExpr == nullptr) return;
    const uint32_t clocks = ClockInfo::size();
    for (const ClockConstraint& constraint : clockExpr->getConstraints()) {
        // What evaluation would refuse is left to it, with its error.
        if (!constraint.i->isStateIndependent() || !constraint.j->isStateIndependent() ||
            !constraint.bound->isStateIndependent()) {
            invariantBounds.clear();
            return;
        }
        const int32_t i = constraint.i->evaluate(nullptr);
        const int32_t j = constraint.j->evaluate(nullptr);
        const int32_t bound = constraint.bound->evaluate(nullptr);
        bound_values::check(bound, *constraint.values, constraint.negated, constraint.position);
        // Only j = 0 with i from 1 to clocks - 1 fits. With 3 clocks (2, 0) passes, while (0, 2)
        // or (3, 0) gives up the whole list, bounds already found included.
        if (j != 0 || i <= 0 || static_cast<uint32_t>(i) >= clocks ||
            !clockConstantFits(bound, clocks)) {
            invariantBounds.clear();
            return;
        }
        invariantBounds.emplace_back(static_cast<uint32_t>(i), dbm_bound(bound, constraint.strict));
    }
    hasInvariantBounds = true;
}

void Location::accept(ModelVisitor& visitor) {
    visitor.visitLocation(this);
}

std::ostream& Location::print(std::ostream& out) const {
    return out << "{ " << invariantText << "}\n";
}
