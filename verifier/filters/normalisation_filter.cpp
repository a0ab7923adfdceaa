#include "verifier/filters/normalisation_filter.h"

#include <vector>

#include "pipeline/property_keys.h"
#include "verifier/filters/active_clock_reduction_filter.h"
#include "verifier/filters/basic_norm_filter.h"
#include "verifier/filters/split_filter.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/clock_expr.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/tctl_visitor.h"

namespace {

// The comparisons of a formula between a clock difference and a bound taken
// by evaluation.
class GuessedBounds : public TCTLVisitor {
  public:
    explicit GuessedBounds(std::vector<const ClockConstraint*>& found) : found(found) {}
    void visitClockExpr(ClockExpr* formula) override {
        for (const ClockConstraint& constraint : formula->getConstraints()) {
            if (constraint.boundsByEvaluation()) found.push_back(&constraint);
        }
    }

  private:
    std::vector<const ClockConstraint*>& found;
};

}  // namespace

void NormalisationFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_EXPRESSION_INFO && value != nullptr) {
        info = *static_cast<const NormalisationInfo*>(value);
    }
    CompoundFilter::setProperty(key, value);
}

void NormalisationFilter::initialise() {
    members.clear();
    head = nullptr;
    NormalisationInfo all(info);
    system->accept(all);
    // The differences the search has met so far; the model checker judges
    // the search's answer by whether it meets more.
    DifferenceBoundLog& evaluated = *system->differenceBounds();
    growing = evaluated.growing() && !evaluated.everyValue();
    guessing = growing;
    depth = 0;
    guarded.clear();
    split = nullptr;
    basic = nullptr;
    if (evaluated.everyValue()) {
        all.splitEveryValue();
        differences = all.getDifferences().size();
    } else {
        all.addEvaluated(evaluated);
        differences = all.getDifferences().size();
        evaluated.markRead(differences);
    }

    // The reduction comes first in the chain; the split filter asks it which
    // clocks it keeps.
    auto* reduction = new ActiveClockReductionFilter();
    members.add(reduction);
    reduction->setProperty(pipeline::KEY_SYSTEM, system.get());
    reduction->setProperty(pipeline::KEY_EXPRESSION_INFO, &info);

    basic = new BasicNormFilter(all, next);
    members.add(basic);
    head = basic;
    // A growing search may split along differences it has not met yet. The
    // split reads the extrapolation's constraints: both take in a logged one
    // at once.
    if (!all.getDifferences().empty() || growing) {
        split = new SplitFilter(&basic->differences(), head, reduction);
        members.add(split);
        head = split;
    }
    reduction->connect(head);
    head = reduction;
    members.initialiseAll();
    if (!growing) return;
    growingHead.filter = this;
    growingHead.chain = head;
    head = &growingHead;
    taken = evaluated.size();
    basic->watchLoss(&evaluated);
    guarded.assign(system->locations.size(), {});
    for (const base::Ref<Process>& process : system->processes) {
        for (const Process::EdgeList& leaving : process->outgoing) {
            for (const base::Ref<Edge>& edge : leaving) {
                if (!edge->guardFormula) continue;
                std::vector<const ClockConstraint*> found;
                GuessedBounds bounds(found);
                edge->guardFormula->accept(bounds);
                std::vector<const ClockConstraint*>& leaving = guarded[edge->source->globalIndex];
                leaving.insert(leaving.end(), found.begin(), found.end());
            }
        }
    }
}

bool NormalisationFilter::Growing::put(SuccessorPair* item) {
    if (filter->depth == 0) filter->grow(*item);
    ++filter->depth;
    struct Leave {
        uint32_t& depth;
        ~Leave() { --depth; }
    } leave{filter->depth};
    return chain->put(item);
}

void NormalisationFilter::grow(SuccessorPair& item) {
    try {
        guess(*item.first);
        DifferenceBoundLog& evaluated = *system->differenceBounds();
        for (; taken < evaluated.size(); ++taken) {
            const DifferenceBoundLog::Entry& entry = evaluated.logged(taken);
            // The extrapolation adds the constraint to the store the split
            // reads, then the split takes it in.
            basic->absorb(entry);
            split->absorb(entry);
        }
    } catch (...) {
        // The item is ours until it is passed on.
        SymbolicState::release(item.first);
        throw;
    }
}

void NormalisationFilter::guess(SymbolicState& state) {
    if (guessing) {
        Location* const* locations = state.locations();
        const std::size_t processes = system->processes.size();
        const uint32_t clocks = ClockInfo::size();
        try {
            for (std::size_t p = 0; p < processes; ++p) {
                // Whether or not the guard holds in this zone: the zone
                // extrapolated, or one of its successors, may meet it.
                for (const ClockConstraint* constraint : guarded[locations[p]->globalIndex]) {
                    constraint->logBound(&state, clocks);
                }
            }
        } catch (const CannotEvaluateExpression&) {
            guessing = false;
        } catch (const CompileError&) {
            guessing = false;
        }
    }
}
