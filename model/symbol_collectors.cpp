/*
 * Hands each visited expression to its symbol collection, filling a set that must outlive the
 * visitor's use.
 */
#include "model/symbol_collectors.h"

namespace QAMO {

void CollectChangesVisitor::visitExpression(expression_t expression) {
    expression.collectChanges(*symbols);
}

void CollectDependenciesVisitor::visitExpression(expression_t expression) {
    expression.collectDependencies(*symbols);
}

}  // namespace QAMO
