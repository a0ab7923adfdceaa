#ifndef TESSEL_VERIFIER_STORAGE_SORTING_FILTER_H
#define TESSEL_VERIFIER_STORAGE_SORTING_FILTER_H

// Changes the order in which the successors of one explored state reach the
// rest of the pipeline: put buffers every successor, and the observer
// notification that ends the explored state's put passes them on in a new
// order. A filter that is initialised or finished drops (releases) what it
// still buffers, so nothing of a finished search leaks into the next.

#include "pipeline/abstract_filter.h"
#include "pipeline/observable_filter.h"
#include "verifier/storage/successor_pair.h"

class SortingFilter : public pipeline::AbstractFilter<SuccessorPair, SuccessorPair>,
                      public pipeline::ObservableFilter<SymbolicState>::Observer {};

#endif
