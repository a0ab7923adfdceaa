/*
 * Checks the types and arguments of template instances, and the parameters that a process leaves
 * free. Both visitors rely on the layout of the parameter frame, where unbound parameters come
 * first and bound ones follow. Arguments are looked up by parameter symbol in the instance's
 * bindings, and the last word on their type is left to checkArgument.
 */
#include "model/typechecker/type_checker.h"
#include "model/typechecker/type_predicates.h"

namespace QAMO {

void TypeChecker::visitInstance(instance_t& instance) {
    type_t type = instance.symbol.getType();
    const uint32_t own = type.size();
    for (uint32_t i = 0; i < own; ++i) {
        checkDeclaredType(type[i], false);
    }

    // The arguments bind the parameters that follow the instance's own ones.
    const uint32_t frameSize = instance.parameters.isNull() ? 0 : instance.parameters.getSize();
    // With two parameters of its own and three arguments, an instance looks at frame positions 2,
    // 3 and 4. The bound on the frame size ends the loop early when the frame is shorter.
    for (int32_t k = 0; k < instance.argumentCount; ++k) {
        uint32_t index = own + static_cast<uint32_t>(k);
        if (index >= frameSize) {
            break;
        }
        symbol_t parameter = instance.parameters[index];
        auto binding = instance.bindings.find(parameter);
        if (binding == instance.bindings.end() || binding->second.empty()) {
            continue;
        }
        const expression_t& argument = binding->second;
        // Each failed test moves on to the next argument, so an argument gets at most one error
        // from this loop while the remaining ones are still checked.
        if (!typeCheckExpression(argument)) {
            continue;
        }
        if (!hasNoSideEffect(argument)) {
            handleError(argument, "Argument must be side effect free");
            continue;
        }
        type_t parameterType = parameter.getType();
        bool reference = parameterType.is(TYPE_REF);
        bool computable = isCompileTimeComputable(argument);
        // An argument passed by value has to be fixed at compile time; references are judged
        // separately below.
        if (!reference && !computable) {
            handleError(argument, "Must be computable at compile time");
            continue;
        }
        if (reference && !isFixedLeftValue(argument) && !computable &&
            !typeIsConstant(parameterType)) {
            handleError(argument, "Incompatible argument");
            continue;
        }
        checkArgument(parameterType, argument);
    }
}

void TypeChecker::visitProcess(instance_t& process) {
    const uint32_t frameSize = process.parameters.isNull() ? 0 : process.parameters.getSize();
    for (int32_t i = 0; i < process.unboundCount && static_cast<uint32_t>(i) < frameSize; ++i) {
        symbol_t parameter = process.parameters[static_cast<uint32_t>(i)];
        type_t type = parameter.getType();
        // int[0,3] passes, a plain int fails for want of a range, and a range over another type
        // fails the second half.
        if (!type.is(TYPE_RANGE) || (!type.is(TYPE_INT) && !type.is(TYPE_SCALAR))) {
            handleError(type, "Free process parameters must be a bounded integer or scalar.");
        }
        // Tested independently of the type, so one parameter can be reported twice.
        if (process.scalarSizeSymbols.count(parameter) != 0) {
            handleError(type,
                        "Free process parameters must not be used directly or indirectly in an "
                        "array declaration.");
        }
    }
}

}  // namespace QAMO
