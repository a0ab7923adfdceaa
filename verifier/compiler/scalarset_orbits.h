#ifndef TESSEL_VERIFIER_COMPILER_SCALARSET_ORBITS_H
#define TESSEL_VERIFIER_COMPILER_SCALARSET_ORBITS_H

// What the renamings of scalarset elements that symmetry reduction applies
// (SymmetryFilter) do to the clocks and variables of a state. A search over
// representatives meets every state of the network renamed, so whatever it
// takes from one clock or variable must hold for every clock or variable
// that it can be renamed to: the knowledge it works with has to be closed
// under the renamings.

#include "verifier/compiler/scalar_info.h"
#include "verifier/model/clock_permutations.h"
#include "verifier/model/reachable_values.h"

// A generating set of the renamings of clocks: per scalarset, the exchange
// of its first element with each other one, as the symmetry filter
// exchanges the elements' clocks.
ClockPermutations clockPermutationsOf(const ScalarInfo& info);

// Gives every ordinary variable the values of every variable it can be
// renamed to, and a variable of a scalarset's type every element once it
// holds one: a representative holds in each variable a value that some
// state of the network holds in a variable of its orbit, renamed. The
// states the network reaches need not be closed under the renamings (a
// variable of a scalarset's type starts at the first element).
void uniteOverOrbits(ReachableValues& values, const ScalarInfo& info);

#endif
