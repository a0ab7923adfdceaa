#ifndef TESSEL_VERIFIER_MODEL_NORMAL_FORM_SIZE_H
#define TESSEL_VERIFIER_MODEL_NORMAL_FORM_SIZE_H

// The size of a formula's disjunctive normal form, counted before it is
// built: a conjunction of n two-way disjunctions has 2^n disjuncts, so the
// searches that split states by the normal form ask first whether it fits.

#include <cstdint>

class TCTLExpression;

// The number of atoms, summed over all conjunctions, that collectDisjuncts
// would produce; any count above `cap` is reported as cap + 1.
uint64_t normalFormAtoms(const TCTLExpression& formula, uint64_t cap);

#endif
