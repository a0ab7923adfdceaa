/*
 * Fills a name-to-factory table with the default filters and makes elements from it on demand.
 * Each default factory is an instance of one template that calls the filter class's own static
 * create, so a wrongly typed entry does not compile. The table holds functions and no elements, so
 * changing, aliasing or erasing an entry affects only later create calls.
 */
#include "verifier/filters/filter_configuration.h"

#include "verifier/filters/delay_filter.h"
#include "verifier/filters/expansion_filter.h"
#include "verifier/filters/filter_names.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/local_normalisation_filter.h"
#include "verifier/filters/lu_local_normalisation_filter.h"
#include "verifier/filters/normalisation_filter.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/filters/query_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/storage/trace_store_filter.h"

namespace {

template <typename T>
pipeline::Connectable* make() {
    return T::create();
}

}  // namespace

FilterConfiguration::FilterConfiguration() {
    setFactory(filter_names::NORMALISATION, &make<NormalisationFilter>);
    // Both names start with the same factory but are separate entries, so replacing one leaves the
    // other as it was.
    setFactory(filter_names::DIFFERENCE_NORMALISATION, &make<NormalisationFilter>);
    setFactory(filter_names::LOCAL_NORMALISATION, &make<LocalNormalisationFilter>);
    setFactory(filter_names::LU_LOCAL_NORMALISATION, &make<LULocalNormalisationFilter>);
    setFactory(filter_names::DELAY, &make<DelayFilter>);
    setFactory(filter_names::SUCCESSOR, &make<SuccessorFilter>);
    setFactory(filter_names::TRANSITION, &make<TransitionFilter>);
    setFactory(filter_names::TRACESTORE, &make<TraceStoreFilter>);
    setFactory(filter_names::COPY, &make<LazyCopyFilter>);
    setFactory(filter_names::PRIORITY, &make<PriorityFilter>);
    setFactory(filter_names::EXPANSION, &make<ExpansionFilter2>);
    setFactory(filter_names::QUERY, &make<QueryFilter>);
}

pipeline::Connectable* FilterConfiguration::create(const char* name) const {
    // A find, unlike operator[], adds no entry for an unknown name.
    auto it = factories.find(name);
    if (it == factories.end() || it->second == nullptr) return nullptr;
    return it->second();
}

void FilterConfiguration::setFactory(const char* name, FilterFactory factory) {
    factories[name] = factory;
}

void FilterConfiguration::alias(const char* name, const char* target) {
    // operator[] adds the target with a null factory when it is absent.
    FilterFactory& targetFactory = factories[target];
    const FilterFactory copied = targetFactory;
    factories[name] = copied;
}

std::size_t FilterConfiguration::erase(const char* name) {
    return factories.erase(name);
}
