#ifndef TESSEL_VERIFIER_MODEL_REACHABLE_VALUES_H
#define TESSEL_VERIFIER_MODEL_REACHABLE_VALUES_H

// The values each variable of a network holds in the states that an
// exploration of its discrete part reached with every clock constraint
// taken as satisfiable (verifier/filters/value_exploration.h). Every state
// that any search of the network visits holds, in each variable, one of
// these values, whatever the clock constants, order, covering or reduction
// of that search.

#include <vector>

#include "verifier/model/value_set.h"

struct ReachableValues {
    // By index in the ordinary variable table.
    std::vector<ValueSet> ordinary;
    // By index in the meta variable table, for the model's own meta
    // variables; those the checker adds after them are not followed.
    std::vector<ValueSet> meta;
};

#endif
