#ifndef TESSEL_VERIFIER_FILTERS_REACHABILITY_FILTER_H
#define TESSEL_VERIFIER_FILTERS_REACHABILITY_FILTER_H

// The forward reachability search. Its stages come from the filter registry
// by name (a name without factory leaves its stage out) and are chained
// around a passed/waiting list:
//
//   [observable] [progress] transition copy successor [sorting] [trace store]
//   delay [symmetry] [normalisation] -> list -> to-state [query] -> sink
//
// (the lower/upper normalisation does the delay itself when nothing stands
// between the two).
//
// put runs one search from a copy of the given state: first the states an
// earlier search stored are replayed through the expansion and query
// filters, then the initial state enters the delay filter, and waiting
// states are expanded until the waiting order is empty or someone sets
// "old-quellant:STOP" (tested only before the next waiting state is taken).
//
// The list and the stages persist between searches, so a later search
// replays what earlier ones stored. When an exception leaves a search, the
// list may hold a state whose successors were not all computed: it is
// discarded and a fresh one made by the factory (with the settings the list
// had received), so no later search builds on it. A list that cannot
// enumerate its states (bit-state hashing, the sweep-line method) cannot be
// replayed, and the states it holds would hide the ones the new query looks
// for: a later search starts on a fresh list too.
//
// A survey explores everything the search reaches, only for the bounds its
// guards, invariants and query evaluate (DifferenceBoundLog): it ignores
// stops, and an evaluation error ends the expansion of the waiting state
// that raised it, no more. A search may turn into one on an evaluation
// error raised once it has met a difference bound its split left out
// (UnsplitErrors::Survey): the error may lie beyond what the network
// reaches, and the caller searches again, split along what the survey met.
// Or such an error may end the search as a stop does, raising nothing
// (UnsplitErrors::End), for a caller that then searches again all the same.

#include <cstdint>
#include <memory>

#include "pipeline/compound_filter.h"
#include "pipeline/filter.h"
#include "pipeline/observable_filter.h"
#include "verifier/filters/evaluation_error_policy.h"
#include "verifier/filters/filter_configuration.h"
#include "verifier/filters/list_factories.h"
#include "verifier/filters/list_settings.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/storage/successor_pair.h"

class SuccessorToSymbolicStateFilter;
class SymbolicStateReference;
class SortingFilter;

class ReachabilityFilter : public pipeline::CompoundFilter<SymbolicState, SymbolicState>,
                           private EvaluationErrorPolicy {
  public:
    static ReachabilityFilter* create(const FilterConfiguration& configuration) {
        return new ReachabilityFilter(configuration);
    }
    explicit ReachabilityFilter(const FilterConfiguration& configuration);
    ~ReachabilityFilter() override;

    // Wires the chain afresh, then initialises every member; needs the list
    // factory, and makes a fresh list when a failed search dropped its own.
    void initialise() override;
    // Reads STOP, SILENT, SYSTEM, PWLISTFACTORY (the first only) and
    // TRACESTORE, then hands every key to every member.
    void setProperty(const char* key, const void* value) override;
    // One whole search; the state stays the caller's. True. A search that
    // ends with an exception drops its list.
    bool put(SymbolicState* state) override;

    void finish() override;

    // Null from a search that ended with an exception to the next
    // initialise.
    PassedWaitingList* getList() const { return list.get(); }
    // Whether a search whose extrapolation keeps lower and upper constants
    // apart may cover by simulation (the default); without, it covers by
    // inclusion, so that the two can be compared on one build. Read by
    // initialise.
    void allowSimulation(bool allowed) { simulationAllowed = allowed; }
    bool isStopped() const { return stopped; }
    // Whether the next search (put) is a survey. The search takes the
    // setting as it starts and clears it: no later search inherits it, nor
    // the survey that goOn turned a search into.
    void setSurvey(bool on) { surveyNext = on; }
    // What an evaluation error raised after the search met a difference
    // bound outside its split does: it leaves the search (Raise, the
    // default), ends it as a stop would (End) or turns it into a survey
    // (Survey). Only a caller that then judges the search as failed may
    // choose End or Survey.
    enum class UnsplitErrors { Raise, End, Survey };
    void onUnsplitErrors(UnsplitErrors choice) { unsplitErrors = choice; }
    // The last search passed over an evaluation error (it then surveyed or
    // ended).
    bool passedOverErrors() const { return erred; }
    // The last search went on as a survey, by setSurvey or after an error,
    // or ended on an error: either way its answer is not the network's.
    bool surveyed() const { return surveying || erred; }
    // Goes on with the search that stopped, from the states still waiting,
    // as a survey. The list must be the one that search left.
    void goOn();
    // Goes on with the search that stopped, from the states still waiting,
    // as the search it was: its sink may stop it again. The list must be
    // the one that search left.
    void resume();
    // The states the last search (with what resume and goOn added) took
    // from the waiting order to expand.
    uint64_t expandedCount() const { return expanded; }
    // The stage states taken from the waiting order enter.
    pipeline::Sink<SymbolicState>* getEntry() const { return entry; }

  private:
    template <typename T>
    T* stage(const FilterConfiguration& configuration, const char* name);
    void search(SymbolicState* state);
    // Expands the states waiting until the order is empty or the search
    // stops; a survey passes over evaluation errors.
    void expandWaiting();
    // A copy of the state a list entry holds, for the stages to own; a
    // state put back into the waiting order is given up by the list.
    SymbolicState* take(SymbolicStateReference* taken, bool replaying);
    // Whether an evaluation error raised while expanding may be passed
    // over; if so, the search surveys from then on. Asked by the successor
    // stage too, for the errors of guards and updates.
    bool passOver() override;
    // Connects the chain around the current list.
    void wire();
    // Replaces the list by a fresh one from the factory, with the settings
    // the old one had received; the caller wires and initialises it.
    void replaceList();

    // Kept out of the member collection so that it can be replaced; it hears
    // every notification before the members.
    std::unique_ptr<PassedWaitingList> list;
    PassedWaitingListFactory factory = nullptr;
    ListSettings settings;
    base::Ref<System> system;
    bool silent = true;
    pipeline::Sink<SymbolicState>* entry = nullptr;
    bool stopped = false;
    // Whether a search has run on the current list.
    bool listUsed = false;
    // Whether the list covers by simulation under the extrapolation's
    // bounds (lower and upper constants apart, no costs).
    bool simulating = false;
    bool simulationAllowed = true;
    bool surveying = false;
    bool surveyNext = false;
    UnsplitErrors unsplitErrors = UnsplitErrors::Raise;
    bool erred = false;
    uint64_t expanded = 0;

    using StateFilter = pipeline::Filter<SymbolicState, SymbolicState>;
    using PairFilter = pipeline::Filter<SuccessorPair, SuccessorPair>;
    StateFilter* progressFilter = nullptr;
    PairFilter* successorFilter = nullptr;
    PairFilter* traceStoreFilter = nullptr;
    PairFilter* delayFilter = nullptr;
    PairFilter* normalisationFilter = nullptr;
    PairFilter* copyFilter = nullptr;
    StateFilter* expansionFilter = nullptr;
    pipeline::Filter<SymbolicState, SuccessorPair>* transitionFilter = nullptr;
    // The query filter, or without one a stage that releases each state
    // after the sink has seen it (sinks copy what they keep).
    StateFilter* queryFilter = nullptr;
    pipeline::ObservableFilter<SymbolicState>* observableFilter = nullptr;
    SuccessorToSymbolicStateFilter* toStateFilter = nullptr;
    PairFilter* symmetryFilter = nullptr;
    bool recordTrace = false;
    SortingFilter* sortingFilter = nullptr;
    // Where the initial state enters: the delay filter or, without one, the
    // first stage after it.
    pipeline::Sink<SuccessorPair>* initialEntry = nullptr;
};

#endif
