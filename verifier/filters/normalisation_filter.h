#ifndef TESSEL_VERIFIER_FILTERS_NORMALISATION_FILTER_H
#define TESSEL_VERIFIER_FILTERS_NORMALISATION_FILTER_H

// Extrapolation by maximal constants that respects difference constraints
// ("normalisation-filter", "difference-normalisation-filter"). initialise
// builds the inner chain from the query's constants (the info received)
// plus the model's, and the differences logged by the search for bounds
// with many values (DifferenceBoundLog): active clock reduction, a
// SplitFilter when there are difference constraints, BasicNormFilter, then
// the successor given by connect. Initialising again replaces the chain.
//
// In a growing search (DifferenceBoundLog::beginGrowingSearch) the chain
// takes in each difference logged after it was built before the next
// successor enters it, and before that each successor has the bounds of
// the guards leaving its locations logged: a guard's bound is evaluated,
// and split along, before a zone that meets the guard is extrapolated. An
// error met while doing so is left to the expansion that meets it; the
// search logs no more this way. The extrapolation reports every valuation
// it adds to the log (BasicNormFilter::watchLoss).

#include <cstddef>
#include <vector>

#include "pipeline/compound_filter.h"
#include "pipeline/sink.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class BasicNormFilter;
struct ClockConstraint;
class SplitFilter;

class NormalisationFilter : public pipeline::CompoundFilter<SuccessorPair, SuccessorPair> {
  public:
    static NormalisationFilter* create() { return new NormalisationFilter(); }

    void initialise() override;
    // "old-quellant:SYSTEM", "old-quellant:EXPRESSION_INFO" (copied); every
    // key then goes to the inner filters.
    void setProperty(const char* key, const void* value) override;
    bool put(SuccessorPair* item) override { return head->put(item); }

    // Number of inner filters (for inspection).
    std::size_t chainLength() const { return members.size(); }
    // Number of difference constraints split along (for inspection).
    uint64_t differenceCount() const { return differences; }

  private:
    // Logs the bounds of the guards leaving the state's locations, then
    // takes in what was logged since the last time. The item's state is
    // released when anything else than an evaluation error is raised.
    void grow(SuccessorPair& item);
    // In a growing search, the head of the chain: grows, then hands on.
    struct Growing : pipeline::Sink<SuccessorPair> {
        NormalisationFilter* filter = nullptr;
        pipeline::Sink<SuccessorPair>* chain = nullptr;
        bool put(SuccessorPair* item) override;
    };
    // Logs the bounds of the guards leaving the state's locations, while no
    // evaluation of them has failed in this search.
    void guess(SymbolicState& state);

    NormalisationInfo info;
    base::Ref<System> system;
    pipeline::Sink<SuccessorPair>* head = nullptr;
    uint64_t differences = 0;
    bool growing = false;
    // Whether the guards leaving a state are still evaluated before it is
    // extrapolated.
    bool guessing = false;
    // Nested puts (a search that expands as it stores) take nothing in.
    uint32_t depth = 0;
    // The log entries taken in.
    std::size_t taken = 0;
    // By a location's global index, the comparisons of the guards leaving
    // it between a clock difference and a bound taken by evaluation.
    std::vector<std::vector<const ClockConstraint*>> guarded;
    SplitFilter* split = nullptr;
    BasicNormFilter* basic = nullptr;
    Growing growingHead;
};

#endif
