/*
 * Holds one process-wide maker, which must be set before a deadlock formula is requested.
 */
#include "verifier/compiler/deadlock_formula.h"

#include "verifier/model/bug.h"

namespace {

DeadlockFormulaMaker& installedMaker() {
    static DeadlockFormulaMaker maker = nullptr;
    return maker;
}

}  // namespace

void setDeadlockFormulaMaker(DeadlockFormulaMaker maker) {
    // A later call replaces the earlier maker; null uninstalls it.
    installedMaker() = maker;
}

TCTLExpressionRef makeDeadlockFormula(System* system) {
    DeadlockFormulaMaker maker = installedMaker();
    if (maker == nullptr) throw Bug("Deadlock predicate not available");
    return maker(system);
}
