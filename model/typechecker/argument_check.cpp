/*
 * Decides whether one call argument fits one formal parameter, and reports the first misfit at the
 * argument. By-value integers and booleans are first brought to a common class, a mutable
 * reference must then name a left value, arrays are peeled dimension by dimension, and what
 * remains is settled by the first class both sides share. The argument must be typed beforehand,
 * since its stored type is what gets compared.
 */
#include "model/typechecker/type_checker.h"
#include "model/typechecker/type_predicates.h"

namespace QAMO {

bool TypeChecker::checkArgument(type_t parameter, const expression_t& argument) {
    type_t actual = argument.empty() ? type_t() : argument.getType();
    const bool reference = parameter.is(TYPE_REF);
    const bool constant = typeIsConstant(parameter);
    const bool lvalue = isLeftValue(argument);

    // By value, booleans pass for integers and integers for booleans.
    if (!reference) {
        if (parameter.is(TYPE_INT) && actual.is(TYPE_BOOL)) {
            // The range 0..1 stands for a boolean's values. It is never held against the
            // parameter's range, because that comparison is made for references only.
            actual = type_t::createRange(type_t::createPrimitive(TYPE_INT),
                                         expression_t::createConstant(0),
                                         expression_t::createConstant(1));
        } else if (parameter.is(TYPE_BOOL) && actual.is(TYPE_INT)) {
            actual = type_t::createPrimitive(TYPE_BOOL);
        }
    }

    if (reference && !constant && !lvalue) {
        handleError(argument, "Reference parameter requires left value argument");
        return false;
    }

    // Index types are compared as written, level by level.
    while (parameter.is(ARRAY) && actual.is(ARRAY)) {
        type_t parameterSize = parameter.getArraySize();
        type_t actualSize = actual.getArraySize();
        bool same;
        if (parameterSize.is(TYPE_INT) && actualSize.is(TYPE_INT)) {
            same = equalRangeBounds(parameterSize, actualSize);
        } else if (parameterSize.is(TYPE_SCALAR) && actualSize.is(TYPE_SCALAR)) {
            same = sameScalarSet(parameterSize, actualSize);
        } else {
            same = false;
        }
        if (!same) {
            handleError(argument, "Incompatible type");
            return false;
        }
        // Both sides drop one dimension together; arrays of unequal rank leave the loop with one
        // side still an array.
        parameter = parameter.getSub();
        actual = actual.getSub();
    }

    if (parameter.is(TYPE_CLOCK) && actual.is(TYPE_CLOCK)) {
        return true;
    }
    if (parameter.is(TYPE_BOOL) && actual.is(TYPE_BOOL)) {
        return true;
    }
    if (parameter.is(TYPE_INT) && actual.is(TYPE_INT)) {
        // A variable passed by reference must have the parameter's very range.
        if (reference && lvalue && parameter.is(TYPE_RANGE) && actual.is(TYPE_RANGE) &&
            !equalRangeBounds(parameter, actual)) {
            // An int[0,10] variable is refused for a reference to int[0,5], though by value it
            // passes.
            handleError(argument, "Range of argument does not match range of formal parameter");
            return false;
        }
        return true;
    }
    if (actual.is(TYPE_STRUCT) && parameter.is(TYPE_STRUCT)) {
        // Equality is node identity, so two records declared apart do not match even when their
        // fields agree.
        if (actual.strip() == parameter.strip()) {
            return true;
        }
        handleError(argument, "Incompatible argument");
        return false;
    }
    if (actual.is(TYPE_CHANNEL) && parameter.is(TYPE_CHANNEL)) {
        // The argument's class may rank above the parameter's, but not below it.
        if (channelClass(actual) < channelClass(parameter)) {
            handleError(argument, "Incompatible channel type");
            return false;
        }
        return true;
    }
    if (actual.is(TYPE_SCALAR) && parameter.is(TYPE_SCALAR)) {
        if (sameScalarSet(actual, parameter)) {
            return true;
        }
        handleError(argument, "Incompatible argument");
        return false;
    }
    handleError(argument, "Incompatible argument");
    return false;
}

}  // namespace QAMO
