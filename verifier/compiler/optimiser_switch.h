#ifndef TESSEL_VERIFIER_COMPILER_OPTIMISER_SWITCH_H
#define TESSEL_VERIFIER_COMPILER_OPTIMISER_SWITCH_H

// The process-wide switch of the peephole optimiser: set when the
// environment variable TESSEL_DISABLE_OPTIMISER is present at start-up (its
// value is not looked at). The code then means the same, only longer.
// Writable so that tools and tests can compare both forms.

bool& disableOptimiser();

#endif
