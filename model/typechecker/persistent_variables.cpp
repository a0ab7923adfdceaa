/*
 * Fills the set of state symbols while a system is visited, so the visit has to come before
 * symbols() is used.
 */
#include "model/typechecker/persistent_variables.h"

#include "model/typechecker/type_predicates.h"

namespace QAMO {

void PersistentVariables::visitVariable(variable_t& variable) {
    if (!typeIsConstant(variable.symbol.getType())) {
        variables.insert(variable.symbol);
    }
}

void PersistentVariables::visitInstance(instance_t& instance) {
    const frame_t& parameters = instance.parameters;
    uint32_t n = parameters.isNull() ? 0 : parameters.getSize();
    for (uint32_t i = 0; i < n; ++i) {
        symbol_t parameter = parameters[i];
        type_t type = parameter.getType();
        // A reference counts even when its type is constant; a constant parameter passed by value
        // is left out.
        if (type.is(TYPE_REF) || !typeIsConstant(type)) {
            variables.insert(parameter);
        }
    }
}

}  // namespace QAMO
