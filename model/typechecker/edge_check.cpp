/*
 * Checks an edge's select types, guard, synchronisation and update, in that order. Each expression
 * is typed first and judged by its role only if typing succeeded. The guard has to come before the
 * synchronisation, whose rules read the guard's stored type to see whether clocks are involved.
 */
#include "model/typechecker/expression_predicates.h"
#include "model/typechecker/type_checker.h"
#include "model/typechecker/type_predicates.h"

namespace QAMO {

void TypeChecker::visitEdge(edge_t& edge) {
    const uint32_t selected = edge.select.isNull() ? 0 : edge.select.getSize();
    for (uint32_t i = 0; i < selected; ++i) {
        checkDeclaredType(edge.select[i].getType(), false);
    }

    if (!edge.guard.empty() && typeCheckExpression(edge.guard)) {
        if (!exprIsGuard(edge.guard)) {
            handleError(edge.guard, "Expression of type " + edge.guard.getType().toString() +
                                        " cannot be used as a guard");
        } else if (!hasNoSideEffect(edge.guard)) {
            handleError(edge.guard, "Guard must be side effect free");
        }
    }

    expression_t& sync = edge.synchronisation;
    if (!sync.empty() && typeCheckExpression(sync)) {
        const expression_t& channel = sync[0];
        type_t type = channel.getType();
        // A guard that failed its own check has no type and counts as a clock guard.
        bool clockGuard = !edge.guard.empty() && !exprIsIntegral(edge.guard);
        // The chain reports one error at most. With a clock x and an integer i, the guard x >= 5
        // is typed TYPE_GUARD and counts as a clock guard, while i == 1 is TYPE_BOOL and does not.
        if (!type.is(TYPE_CHANNEL)) {
            handleError(channel, "Channel expected");
        } else if (!hasNoSideEffect(sync)) {
            handleError(sync, "Synchronisation must be side effect free");
        } else if (type.is(TYPE_URGENT) && clockGuard) {
            // An urgent channel refuses clock guards in both directions, a broadcast one only when
            // getSync is 0, so a broadcast sender may have one.
            handleError(sync, "Clock guards are not allowed on urgent edges");
        } else if (type.is(TYPE_BROADCAST) && sync.getSync() == 0 && clockGuard) {
            handleError(sync, "Clock guards are not allowed on broadcast receivers");
        }
    }

    if (!edge.assignment.empty() && typeCheckExpression(edge.assignment)) {
        const expression_t& update = edge.assignment;
        // A void expression is accepted beside those with a value, so a function called for its
        // effect can be an update.
        if (!typeHoldsValue(update.getType()) && !exprIsVoid(update)) {
            handleError(update, "Invalid assignment expression");
        }
        // The 1 an edge without an update starts with is no statement of the user's.
        bool implicit = update.getKind() == CONSTANT && update.getValue() == 1;
        if (!implicit && hasNoSideEffect(update)) {
            handleWarning(update, "Expression does not have any effect");
        }
    }
}

}  // namespace QAMO
