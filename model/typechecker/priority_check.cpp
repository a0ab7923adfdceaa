/*
 * Checks the channels named in priority declarations once the rest of the system has been visited.
 * An entry with a fault is reported and the loop goes on.
 */
#include "model/typechecker/type_checker.h"

namespace QAMO {

void TypeChecker::visitSystemAfter(TimedAutomataSystem& model) {
    for (chan_priority_t& priority : model.getChanPriorities()) {
        expression_t channel = priority.channel;
        if (channel.empty() || !typeCheckExpression(channel)) {
            continue;
        }
        type_t type = channel.getType();
        // Strips each array layer, so a whole array of channels can be given a priority as well as
        // one element.
        while (type.is(ARRAY)) {
            type = type.getSub();
        }
        if (!type.is(TYPE_CHANNEL)) {
            handleError(channel, "Channel expected");
        }
        // Priorities are fixed before the search: indices name one channel each.
        for (expression_t e = channel; e.getKind() == ARRAY; e = e[0]) {
            // Indices are met from the last to the first: for c[1][2] this tests 2, then 1.
            if (!isCompileTimeComputable(e[1])) {
                handleError(e[1], "Must be computable at compile time");
            } else if (!hasNoSideEffect(e[1])) {
                handleError(e[1], "Index must not have side effects");
            }
        }
    }
}

}  // namespace QAMO
