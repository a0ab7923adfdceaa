#include "model/statement.h"
#include "model/symbol_collectors.h"
#include "model/typechecker/type_checker.h"
#include "model/typechecker/type_predicates.h"

namespace QAMO {

void TypeChecker::visitFunction(function_t& fun) {
    type_t type = fun.symbol.getType();
    type_t result = type.size() > 0 ? type[0] : type_t();
    checkDeclaredType(result, false);
    if (!result.is(TYPE_VOID) && !typeIsReturnable(result)) {
        handleError(result, "Invalid return type");
    }
    if (fun.body == nullptr) {
        return;
    }

    function = &fun;
    fun.body->accept(this);
    function = nullptr;

    CollectChangesVisitor changes(&fun.changes);
    fun.body->accept(&changes);
    CollectDependenciesVisitor dependencies(&fun.dependencies);
    fun.body->accept(&dependencies);

    // A call charges the caller with what the function does to the model, never
    // with its own locals and parameters.
    for (const variable_t& local : fun.variables) {
        fun.changes.erase(local.symbol);
        fun.dependencies.erase(local.symbol);
    }
    const frame_t& frame = fun.body->frame;
    const uint32_t parameters = type.size() > 0 ? type.size() - 1 : 0;
    for (uint32_t i = 0; i < parameters && !frame.isNull() && i < frame.getSize(); ++i) {
        fun.changes.erase(frame[i]);
        fun.dependencies.erase(frame[i]);
    }
}

}  // namespace QAMO
