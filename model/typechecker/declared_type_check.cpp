/*
 * Walks a declared type from the outside in and reports prefixes, array sizes, ranges and base
 * types that are not allowed where they stand. Each call judges one layer and recurses into what
 * it wraps, carrying a flag that says whether const or meta applies. Errors do not stop the walk,
 * so one declaration can give several.
 */
#include "model/typechecker/expression_predicates.h"
#include "model/typechecker/type_checker.h"

namespace QAMO {

namespace {

// The type a prefix, reference or name wraps.
type_t inner(const type_t& type) {
    // A wrapper without children yields the null type, whose kind TYPE_UNKNOWN ends in the default
    // case.
    return type.size() > 0 ? type[0] : type_t();
}

}  // namespace

void TypeChecker::checkDeclaredType(const type_t& type, bool prefixed) {
    switch (type.getKind()) {
        case CONSTANT:
        case TYPE_META:
            // The flag travels inward: const over a clock arrives at the default case with it and
            // is reported, while const over a plain int ends at TYPE_INT without an error.
            checkDeclaredType(inner(type), true);
            break;
        case TYPE_URGENT:
            if (!type.is(TYPE_LOCATION) && !type.is(TYPE_CHANNEL)) {
                handleError(type, "Prefix only allowed for locations and channels");
            }
            checkDeclaredType(inner(type), prefixed);
            break;
        case TYPE_COMMITTED:
        case TYPE_WINNING:
        case TYPE_LOSING:
            if (!type.is(TYPE_LOCATION)) {
                handleError(type, "Prefix only allowed for locations");
            }
            checkDeclaredType(inner(type), prefixed);
            break;
        case TYPE_BROADCAST:
            if (!type.is(TYPE_CHANNEL)) {
                handleError(type, "Prefix only allowed for channels");
            }
            checkDeclaredType(inner(type), prefixed);
            break;
        case TYPE_REF:
            if (!type.isIntegral() && !type.is(ARRAY) && !type.is(TYPE_STRUCT) &&
                !type.is(TYPE_CHANNEL) && !type.is(TYPE_CLOCK) && !type.is(TYPE_SCALAR)) {
                handleError(type, "Reference to this type not allowed");
            }
            checkDeclaredType(inner(type), prefixed);
            break;
        case TYPE_LABEL:
            checkDeclaredType(inner(type), prefixed);
            break;
        case ARRAY: {
            type_t size = type.getArraySize();
            if (size.is(TYPE_RANGE)) {
                // The size is a type of its own, so a const on the array does not reach it.
                checkDeclaredType(size, false);
            } else {
                handleError(type, "Invalid array size");
            }
            checkDeclaredType(inner(type), prefixed);
            break;
        }
        case TYPE_STRUCT:
            // Fields are held to what const and meta allow, prefix or not.
            for (uint32_t i = 0; i < type.size(); ++i) {
                checkDeclaredType(type.getSub(i), true);
            }
            break;
        case TYPE_INT:
        case TYPE_BOOL:
            break;
        case TYPE_RANGE: {
            // The base is not visited, so a scalar passes under a range even with the flag set,
            // where a bare one would reach the default case.
            if (!type.is(TYPE_INT) && !type.is(TYPE_SCALAR)) {
                handleError(type, "Range over this type not allowed");
            }
            auto [lower, upper] = type.getRange();
            for (const expression_t& bound : {lower, upper}) {
                // Typing comes first because exprIsInt reads the type it stores; a bound that
                // fails has been reported already and gets no further errors.
                if (!bound.empty() && typeCheckExpression(bound)) {
                    if (!exprIsInt(bound)) {
                        handleError(bound, "Integer expected");
                    }
                    if (!isCompileTimeComputable(bound)) {
                        handleError(bound, "Must be computable at compile time");
                    }
                }
            }
            break;
        }
        default:
            if (prefixed) {
                handleError(type, "This type cannot be declared const or meta");
            }
            break;
    }
}

}  // namespace QAMO
