/*
 * Gathers the symbols of constant variables and constant by-value parameters as the system is
 * visited; contains looks them up, so the visit must come before the queries.
 */
#include "model/typechecker/compile_time_computable_values.h"

#include "model/typechecker/type_predicates.h"

namespace QAMO {

void CompileTimeComputableValues::visitVariable(variable_t& variable) {
    if (typeIsConstant(variable.symbol.getType())) {
        values.insert(variable.symbol);
    }
}

void CompileTimeComputableValues::visitInstance(instance_t& instance) {
    const frame_t& parameters = instance.parameters;
    uint32_t n = parameters.isNull() ? 0 : parameters.getSize();
    for (uint32_t i = 0; i < n; ++i) {
        symbol_t parameter = parameters[i];
        type_t type = parameter.getType();
        // A constant reference is left out, since it may name a variable that changes.
        if (!type.is(TYPE_REF) && typeIsConstant(type)) {
            values.insert(parameter);
        }
    }
}

}  // namespace QAMO
