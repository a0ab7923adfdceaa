#include "verifier/filters/reachability_filter.h"

#include <memory>

#include "pipeline/property_keys.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/filter_names.h"
#include "verifier/filters/lu_local_normalisation_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/successor_to_symbolic_state_filter.h"
#include "verifier/model/bug.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/difference_bound_log.h"
#include "verifier/storage/sorting_filter.h"
#include "verifier/storage/symbolic_state_reference.h"

namespace {

// Stands in for a missing query filter: the sink copies what it keeps, so
// the state is released once the sink has seen it.
class ReleaseAfterSink : public pipeline::AbstractFilter<SymbolicState, SymbolicState> {
  public:
    bool put(SymbolicState* state) override {
        bool taken;
        try {
            taken = next->put(state);
        } catch (...) {
            SymbolicState::release(state);
            throw;
        }
        SymbolicState::release(state);
        return taken;
    }
};

}  // namespace

template <typename T>
T* ReachabilityFilter::stage(const FilterConfiguration& configuration, const char* name) {
    T* element = nullptr;
    configuration.create(name, element);
    if (element != nullptr) members.add(element);
    return element;
}

ReachabilityFilter::ReachabilityFilter(const FilterConfiguration& configuration) {
    normalisationFilter = stage<PairFilter>(configuration, filter_names::NORMALISATION);
    expansionFilter = stage<StateFilter>(configuration, filter_names::EXPANSION);
    delayFilter = stage<PairFilter>(configuration, filter_names::DELAY);
    queryFilter = stage<StateFilter>(configuration, filter_names::QUERY);
    successorFilter = stage<PairFilter>(configuration, filter_names::SUCCESSOR);
    transitionFilter = stage<pipeline::Filter<SymbolicState, SuccessorPair>>(
        configuration, filter_names::TRANSITION);
    progressFilter = stage<StateFilter>(configuration, filter_names::PROGRESS);
    traceStoreFilter = stage<PairFilter>(configuration, filter_names::TRACESTORE);
    toStateFilter = new SuccessorToSymbolicStateFilter();
    members.add(toStateFilter);
    sortingFilter = stage<SortingFilter>(configuration, filter_names::SORTING);
    copyFilter = stage<PairFilter>(configuration, filter_names::COPY);
    symmetryFilter = stage<PairFilter>(configuration, filter_names::SYMMETRY);
    observableFilter = new pipeline::ObservableFilter<SymbolicState>(sortingFilter);
    members.add(observableFilter);
    if (queryFilter == nullptr) {
        queryFilter = new ReleaseAfterSink();
        members.add(queryFilter);
    }
}

ReachabilityFilter::~ReachabilityFilter() = default;

void ReachabilityFilter::setProperty(const char* key, const void* value) {
    // Its successor stage asks the search itself (passOver), also where the
    // search is part of a leads-to search whose other part is asked
    // elsewhere.
    if (key == pipeline::KEY_ERROR_POLICY) return;
    if (key == pipeline::KEY_STOP) {
        // A survey goes on whatever its sink finds.
        if (surveying || erred) return;
        stopped = true;
    } else if (key == pipeline::KEY_SILENT && value != nullptr) {
        silent = *static_cast<const bool*>(value);
    } else if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_PWLISTFACTORY) {
        if (!list && value != nullptr) {
            factory = listFactoryFrom<PassedWaitingListFactory>(value);
            list.reset(factory());
            setProperty(pipeline::KEY_PWLIST, list.get());
        }
    } else if (key == pipeline::KEY_TRACESTORE) {
        recordTrace = value != nullptr;
    }
    settings.note(key, value);
    if (list) list->setProperty(key, value);
    CompoundFilter::setProperty(key, value);
}

void ReachabilityFilter::initialise() {
    if (!list) {
        if (factory == nullptr) throw Bug("Reachability search without a passed/waiting list");
        // A search that ended with an exception dropped its list.
        replaceList();
    }
    if (transitionFilter == nullptr) throw Bug("Reachability search without a transition filter");
    // States stored under one way of covering do not go on under the other.
    auto* lu = dynamic_cast<LULocalNormalisationFilter*>(normalisationFilter);
    LocationLUBounds* bounds =
        lu != nullptr && simulationAllowed ? lu->simulationBounds() : nullptr;
    if (listUsed && (bounds != nullptr) != simulating) replaceList();
    simulating = bounds != nullptr;
    wire();
    list->initialise();
    CompoundFilter::initialise();
    // The extrapolation has worked its bounds out now.
    setProperty(pipeline::KEY_LU_SIMULATION, bounds);
}

void ReachabilityFilter::wire() {
    // What waiting states enter.
    pipeline::Sink<SymbolicState>* expansion = transitionFilter;
    if (!silent && progressFilter != nullptr) {
        progressFilter->connect(transitionFilter);
        expansion = progressFilter;
    }
    if (sortingFilter != nullptr) {
        observableFilter->connect(expansion);
        entry = observableFilter;
    } else {
        entry = expansion;
    }

    // Successor chain, back to front.
    pipeline::Sink<SuccessorPair>* sink = list.get();
    auto chain = [&sink](PairFilter* filter) {
        if (filter == nullptr) return;
        filter->connect(sink);
        sink = filter;
    };
    // With nothing between them, the lower/upper extrapolation does the delay
    // in its own pass over the matrix.
    auto* lu = dynamic_cast<LULocalNormalisationFilter*>(normalisationFilter);
    const bool delayInExtrapolation = lu != nullptr && symmetryFilter == nullptr &&
                                      dynamic_cast<DelayFilter*>(delayFilter) != nullptr;
    if (lu != nullptr) lu->setDelayFirst(delayInExtrapolation);
    chain(normalisationFilter);
    chain(symmetryFilter);
    if (!delayInExtrapolation) chain(delayFilter);
    initialEntry = sink;
    if (recordTrace) chain(traceStoreFilter);
    chain(sortingFilter);
    chain(successorFilter);
    chain(copyFilter);
    if (auto* successor = dynamic_cast<SuccessorFilter*>(successorFilter)) {
        successor->setErrorPolicy(this);
    }
    transitionFilter->connect(sink);

    // New states.
    queryFilter->connect(next);
    toStateFilter->connect(queryFilter);
    list->connect(toStateFilter);
    if (expansionFilter != nullptr) expansionFilter->connect(queryFilter);
}

void ReachabilityFilter::finish() {
    if (list) list->finish();
    CompoundFilter::finish();
}

bool ReachabilityFilter::put(SymbolicState* state) {
    if (!list) initialise();
    surveying = surveyNext;
    surveyNext = false;
    stopped = false;
    erred = false;
    expanded = 0;
    try {
        search(state);
    } catch (...) {
        // The list may hold a half-expanded state: the next search starts on
        // a fresh one, made by the next initialise, since this may run
        // because memory ran out. Until then the chain is not used.
        list.reset();
        listUsed = false;
        throw;
    }
    return true;
}

void ReachabilityFilter::goOn() {
    if (!list) throw Bug("A search goes on without its list");
    surveying = true;
    resume();
}

void ReachabilityFilter::resume() {
    if (!list) throw Bug("A search goes on without its list");
    stopped = false;
    try {
        expandWaiting();
    } catch (...) {
        list.reset();
        listUsed = false;
        throw;
    }
}

bool ReachabilityFilter::passOver() {
    if (!surveying && !erred) {
        const DifferenceBoundLog* log = system ? system->differenceBounds().get() : nullptr;
        if (unsplitErrors == UnsplitErrors::Raise || log == nullptr || !log->grewAfterRead()) {
            return false;
        }
    }
    erred = true;
    // Only the search that erred ends: a survey goes on.
    stopped = !surveying && unsplitErrors == UnsplitErrors::End;
    return true;
}

void ReachabilityFilter::expandWaiting() {
    SymbolicStateReference* reference = nullptr;
    while (!stopped && list->get(&reference)) {
        SymbolicState* state = take(reference, false);
        ++expanded;
        // The state is the stages' once put; each releases it when an
        // exception passes, and what the expansion put into the list so far
        // are whole successors.
        try {
            entry->put(state);
        } catch (const CannotEvaluateExpression&) {
            if (!passOver()) throw;
        } catch (const CompileError&) {
            if (!passOver()) throw;
        }
    }
}

void ReachabilityFilter::replaceList() {
    list.reset(factory());
    settings.apply(*list);
    CompoundFilter::setProperty(pipeline::KEY_PWLIST, list.get());
    listUsed = false;
}

void ReachabilityFilter::search(SymbolicState* state) {
    std::unique_ptr<pipeline::Source<SymbolicStateReference*>> stored(list->enumerate());
    // What an earlier search left in a list that cannot be enumerated would
    // cover the states this search must offer to its query. The stages are
    // initialised again, as before any search: some connect to the list
    // only then.
    if (!stored && listUsed) {
        replaceList();
        initialise();
    }
    listUsed = true;
    pipeline::Sink<SymbolicState>* replay =
        expansionFilter != nullptr ? static_cast<pipeline::Sink<SymbolicState>*>(expansionFilter)
                                   : queryFilter;
    SymbolicStateReference* reference = nullptr;
    while (stored && !stopped && stored->get(&reference)) replay->put(take(reference, true));
    if (stopped) return;

    SymbolicState* initial = SymbolicState::clone(state);
    initial->storeFlag = 1;
    SuccessorPair item(initial, ConstEdgeArray::empty);
    initialEntry->put(&item);
    expandWaiting();
}

SymbolicState* ReachabilityFilter::take(SymbolicStateReference* taken, bool replaying) {
    // A state taken from the list is ours until the stage it enters has it.
    SymbolicState* state = SymbolicState::allocate(*system);
    try {
        taken->getState(state);
        taken->release(!replaying && state->storeFlag == 0);
    } catch (...) {
        SymbolicState::release(state);
        throw;
    }
    return state;
}
