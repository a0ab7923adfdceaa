/*
 * Turns a conjunction of clock constraints into triples of two clock indices and an encoded bound,
 * and applies them together to a state's zone or to a separate region. evaluate reuses kept
 * triples while the clock count matches; otherwise encodeAndConstrain encodes them, and keeps the
 * result only if no operand varies. addConstraints discards what was kept, so the next evaluation
 * decides anew.
 */
#include "verifier/model/clock_expr.h"

#include <algorithm>
#include <ostream>

#include "dbm/constrain.h"
#include "dbm/scratch.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/or_expr.h"
#include "verifier/model/public_state.h"
#include "verifier/model/region.h"
#include "verifier/model/tctl_visitor.h"

namespace {

// Room for the triples of a guard or invariant; long conjunctions spill to
// the heap.
using TripleBuffer = dbm_detail::ScratchArray<int32_t, 3 * 16>;

}  // namespace

ClockExpr::ClockExpr(ClockConstraint constraint) {
    constraints.push_back(std::move(constraint));
}

void ClockExpr::accept(TCTLVisitor& visitor) {
    visitor.visitClockExpr(this);
}

std::ostream& ClockExpr::print(std::ostream& out) const {
    return out << "clock";
}

// By De Morgan, constraints a, b, c become (not a or not b) or not c. Taking the front first
// relies on the conjunction never being empty.
TCTLExpressionRef ClockExpr::negate() {
    TCTLExpressionRef result(new ClockExpr(constraints.front().negate()));
    for (std::size_t k = 1; k < constraints.size(); ++k) {
        result = new OrExpr(result, TCTLExpressionRef(new ClockExpr(constraints[k].negate())));
    }
    return result;
}

bool ClockExpr::evaluate(PublicState& state) {
    const uint32_t clocks = ClockInfo::size();
    if (encodedClocks == clocks) {
        return state.constrain(encoded.data(), static_cast<uint32_t>(constraints.size()));
    }
    return encodeAndConstrain(state, clocks);
}

bool ClockExpr::encodeAndConstrain(PublicState& state, uint32_t clocks) {
    const auto count = static_cast<uint32_t>(constraints.size());
    // A bound whose differences are logged is logged at every evaluation:
    // the log starts empty for every query.
    varying =
        varying ||
        !std::all_of(constraints.begin(), constraints.end(), [](const ClockConstraint& constraint) {
            return constraint.i->isStateIndependent() && constraint.j->isStateIndependent() &&
                   constraint.bound->isStateIndependent() && !constraint.boundsByEvaluation();
        });
    // Once varying is set, later calls skip the scan above and encode afresh each time, until
    // addConstraints resets it.
    if (!varying) {
        // Encoding raises what an evaluation raises, before any constraint
        // is applied; only a complete encoding is kept.
        std::vector<int32_t> triples(3 * count);
        for (uint32_t k = 0; k < count; ++k) {
            // A null state will do here, since every operand was just found not to depend on one.
            constraints[k].encode(nullptr, clocks, false, &triples[3 * k]);
        }
        encoded = std::move(triples);
        encodedClocks = clocks;
        return state.constrain(encoded.data(), count);
    }
    TripleBuffer triples(3 * count);
    for (uint32_t k = 0; k < count; ++k) {
        constraints[k].encode(&state, clocks, false, &triples[3 * k]);
    }
    return state.constrain(triples.get(), count);
}

// The kept triples cannot serve here: they are encoded without relaxing strict lower bounds, and
// for the table's clock count rather than the region's dimension.
bool ClockExpr::constrainRegion(PublicState& state, int32_t* region) {
    const auto count = static_cast<uint32_t>(constraints.size());
    const uint32_t n = region::dimension(region);
    TripleBuffer triples(3 * count);
    for (uint32_t k = 0; k < count; ++k) {
        constraints[k].encode(&state, n, true, &triples[3 * k]);
    }
    if (count == 1) {
        return dbm_constrain(region::matrix(region), n, triples[0], triples[1], triples[2]);
    }
    // The cast requires dbm_constraint_t to be laid out as three consecutive 32-bit words in the
    // order encode writes them.
    return dbm_constrain_many(region::matrix(region), n,
                              reinterpret_cast<const dbm_constraint_t*>(triples.get()), count);
}

void ClockExpr::addConstraints(const ClockExpr& other) {
    // A copy first: other may be this very formula.
    std::vector<ClockConstraint> added = other.constraints;
    constraints.insert(constraints.end(), added.begin(), added.end());
    // With two constraints six words are kept; after a third is added, evaluate would read nine,
    // so the old encoding must not match any more.
    encodedClocks = 0;
    varying = false;
}
