#ifndef TESSEL_VERIFIER_COMPILER_DEADLOCK_FORMULA_H
#define TESSEL_VERIFIER_COMPILER_DEADLOCK_FORMULA_H

// The state formula of the `deadlock` predicate over a compiled System. It
// is computed by the exploration filters, which are built on the compiler
// and not the other way round, so they hand the compiler their maker at
// set-up. A predicate naming deadlock while no maker is installed raises
// Bug "Deadlock predicate not available".

#include "verifier/model/tctl_expression.h"

class System;

using DeadlockFormulaMaker = TCTLExpressionRef (*)(System* system);

void setDeadlockFormulaMaker(DeadlockFormulaMaker maker);
TCTLExpressionRef makeDeadlockFormula(System* system);

#endif
