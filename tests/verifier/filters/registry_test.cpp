// The filter registry and the expansion filter's replay of transient
// states.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/verifier/filters/checker_fixture.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/expansion_filter.h"
#include "verifier/filters/filter_configuration.h"
#include "verifier/filters/filter_names.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/normalisation_filter.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/filters/query_filter.h"
#include "verifier/filters/transition_filter.h"

namespace {

using namespace filtertest;

// Counts calls of countedCopyFilter(). The registry takes a plain function pointer, which can
// carry no state, so the count lives outside the function and is set to 0 just before the calls to
// be counted.
int made = 0;
pipeline::Connectable* countedCopyFilter() {
    ++made;
    return LazyCopyFilter::create();
}

// Owns the created element and deletes it on return. A dynamic_cast of null gives null, so a name
// without a factory answers false, just as an element of another type does.
template <typename T>
bool creates(const FilterConfiguration& registry, const char* name) {
    std::unique_ptr<pipeline::Connectable> element(registry.create(name));
    return dynamic_cast<T*>(element.get()) != nullptr;
}

TEST(FilterRegistry, DefaultsAliasesReplacementsAndErasure) {
    FilterConfiguration registry;
    EXPECT_TRUE(creates<TransitionFilter>(registry, filter_names::TRANSITION));
    EXPECT_TRUE(creates<QueryFilter>(registry, filter_names::QUERY));
    EXPECT_TRUE(creates<NormalisationFilter>(registry, filter_names::DIFFERENCE_NORMALISATION));
    EXPECT_EQ(registry.create(filter_names::SORTING), nullptr);  // registered by the set-up
    EXPECT_EQ(registry.create("no-such-filter"), nullptr);

    // Looked up by text, from a name the registry copied.
    {
        // The text is overwritten and then destroyed before the first lookup, and the lookup
        // string is joined from two pieces at run time. An entry that kept the pointer, or a
        // comparison by address, would miss the factory.
        std::string name = "counted-filter";
        registry.setFactory(name.c_str(), &countedCopyFilter);
        name = "overwritten-text";
    }
    const std::string lookup = std::string("counted") + "-filter";
    made = 0;
    std::unique_ptr<pipeline::Connectable> first(registry.create(lookup.c_str()));
    std::unique_ptr<pipeline::Connectable> second(registry.create(lookup.c_str()));
    EXPECT_EQ(made, 2);
    // Both elements are alive here, so different addresses mean two separate objects.
    EXPECT_NE(first.get(), second.get());

    // The new name comes first, the existing one second.
    registry.alias(filter_names::COPY, filter_names::PRIORITY);
    EXPECT_TRUE(creates<PriorityFilter>(registry, filter_names::COPY));
    registry.setFactory(filter_names::PRIORITY, &countedCopyFilter);
    EXPECT_TRUE(creates<PriorityFilter>(registry, filter_names::COPY));  // the factory was copied

    // The result is the number of entries removed, so erasing a name twice gives 1 and then 0.
    EXPECT_EQ(registry.erase(filter_names::NORMALISATION), 1u);
    EXPECT_EQ(registry.erase(filter_names::NORMALISATION), 0u);
    EXPECT_EQ(registry.create(filter_names::NORMALISATION), nullptr);
    // Erasing goes by name, not by element type: the other name still makes the same class.
    EXPECT_TRUE(creates<NormalisationFilter>(registry, filter_names::DIFFERENCE_NORMALISATION));

    // An alias of an unknown name registers both without a factory.
    registry.alias("late", "unknown");
    EXPECT_TRUE(registry.contains("late"));
    EXPECT_TRUE(registry.contains("unknown"));
    // Being registered and being creatable differ: contains() is true for this name, yet create()
    // gives null.
    EXPECT_EQ(registry.create("late"), nullptr);

    // Typed creation refuses an element of another type.
    pipeline::Filter<SymbolicState, SymbolicState>* wrongType = nullptr;
    EXPECT_EQ(registry.create(filter_names::DELAY, wrongType), nullptr);
    DelayFilter* delay = nullptr;
    // The element comes back twice, as the result and through the reference argument. Only owned
    // deletes it.
    std::unique_ptr<DelayFilter> owned(registry.create(filter_names::DELAY, delay));
    EXPECT_NE(delay, nullptr);
}

class Expansion : public CheckerTest {};

TEST_F(Expansion, RegeneratesTransientSuccessorsBeforeTheStoredState) {
    // A --> C (committed) --> D, and A --> B.
    NetworkBuilder builder(4);
    Process* p = builder.process("P", 4);
    Location* a = builder.location(p, 0, "A");
    Location* c = builder.location(p, 1, "C", {}, true);
    Location* d = builder.location(p, 2, "D");
    Location* b = builder.location(p, 3, "B");
    builder.edge(p, a, c);
    builder.edge(p, c, d);
    builder.edge(p, a, b);
    base::Ref<System> system = builder.finish();

    for (int32_t optimisation : {0, 1}) {
        StateRecorder out(true);
        ExpansionFilter2 expansion;
        expansion.connect(&out);
        setCommonProperties(expansion, system.get(), nullptr, nullptr, &optimisation);
        expansion.initialise();
        SymbolicState* stored = system->getInitialState();
        EXPECT_TRUE(expansion.put(stored));
        std::vector<Location*> seen;
        for (SymbolicState* state : out.states) seen.push_back(state->locations()[0]);
        // With optimisation 1 the committed C is generated again from A and comes first. B is a
        // successor of A too, but is not committed and stays out, as does D behind C. With 0 the
        // stored state passes alone.
        const std::vector<Location*> expected =
            optimisation == 0 ? std::vector<Location*>{a} : std::vector<Location*>{c, a};
        EXPECT_EQ(seen, expected) << optimisation;
        // Compares pointers: the stored state itself comes last, not a copy of it.
        EXPECT_EQ(out.received.back(), stored);
        expansion.finish();
    }
}

}  // namespace
