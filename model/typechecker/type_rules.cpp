// The compatibility rules between types and the rules on expressions that the
// checks share.

#include <set>

#include "model/typechecker/expression_predicates.h"
#include "model/typechecker/type_checker.h"
#include "model/typechecker/type_predicates.h"

namespace QAMO {

namespace {

bool both(const type_t& a, const type_t& b, kind_t kind) {
    return a.is(kind) && b.is(kind);
}

// Relies on the assignment kinds being contiguous in the enumeration from ASSIGN to ASSRSHIFT; a
// kind placed outside that span is not treated as an assignment.
bool isAssignment(kind_t kind) {
    return kind >= ASSIGN && kind <= ASSRSHIFT;
}

}  // namespace

// Records are compared as the nodes are, wrappers included: a named record
// matches through its name, and a const record does not match a plain one.
template <typename Rule>
bool TypeChecker::sameFields(const type_t& a, const type_t& b, Rule rule) const {
    // Guards the indexing of b below. Fields are paired by position, so two records with the same
    // fields in another order do not match.
    if (a.size() != b.size()) {
        return false;
    }
    for (uint32_t i = 0; i < a.size(); ++i) {
        if (a.getLabel(i) != b.getLabel(i) || !rule(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

// Index ranges are compared as written, not by value.
template <typename Rule>
bool TypeChecker::sameArrays(const type_t& a, const type_t& b, Rule rule) const {
    return equalRangeBounds(a.getArraySize(), b.getArraySize()) && rule(a.getSub(), b.getSub());
}

// Has no case for clocks or channels. The array rules of assignmentCompatible and
// inlineIfCompatible fall back on this test for their elements, so they inherit that limit.
bool TypeChecker::equalityCompatible(const type_t& a, const type_t& b) const {
    auto rule = [this](const type_t& x, const type_t& y) { return equalityCompatible(x, y); };
    if (a.isIntegral() && b.isIntegral()) {
        return true;
    }
    if (both(a, b, TYPE_STRUCT)) {
        return sameFields(a, b, rule);
    }
    if (both(a, b, ARRAY)) {
        return sameArrays(a, b, rule);
    }
    if (both(a, b, TYPE_SCALAR)) {
        return sameScalarSet(a, b);
    }
    return false;
}

// Not symmetric: a clock accepts an integral value, but an integral target does not accept a
// clock.
bool TypeChecker::assignmentCompatible(const type_t& left, const type_t& right) const {
    if (left.is(TYPE_CLOCK) && right.isIntegral()) {
        return true;
    }
    if (left.isIntegral() && right.isIntegral()) {
        return true;
    }
    if (both(left, right, TYPE_STRUCT)) {
        auto rule = [this](const type_t& x, const type_t& y) { return assignmentCompatible(x, y); };
        // Both sides are stripped before their fields are paired, which the other record rules do
        // not do. The rule calls this method again, so nested records are stripped as well.
        return sameFields(left.strip(), right.strip(), rule);
    }
    if (both(left, right, ARRAY)) {
        // Elements must be equality compatible, so the clock-from-integer case above does not
        // extend to arrays of clocks.
        auto rule = [this](const type_t& x, const type_t& y) { return equalityCompatible(x, y); };
        return sameArrays(left, right, rule);
    }
    if (both(left, right, TYPE_SCALAR)) {
        return sameScalarSet(left, right);
    }
    return false;
}

// The strictest of the four rules. Integers need the same written bounds: int[0,3] and int[0,5]
// are assignment compatible but not identical. isLeftValue uses it to decide whether both branches
// of an inline-if can serve as one target.
bool TypeChecker::identicalTypes(const type_t& a, const type_t& b) const {
    auto rule = [this](const type_t& x, const type_t& y) { return identicalTypes(x, y); };
    if (both(a, b, TYPE_INT)) {
        // An integer without a range is identical to nothing.
        return both(a, b, TYPE_RANGE) && equalRangeBounds(a, b);
    }
    if (both(a, b, TYPE_BOOL) || both(a, b, TYPE_CLOCK)) {
        return true;
    }
    if (both(a, b, ARRAY)) {
        return sameArrays(a, b, rule);
    }
    if (both(a, b, TYPE_STRUCT)) {
        return sameFields(a, b, rule);
    }
    if (both(a, b, TYPE_SCALAR)) {
        return sameScalarSet(a, b);
    }
    return false;
}

bool TypeChecker::inlineIfCompatible(const type_t& a, const type_t& b) const {
    if ((a.isIntegral() && b.isIntegral()) || both(a, b, TYPE_CLOCK)) {
        return true;
    }
    if (both(a, b, TYPE_CHANNEL)) {
        // Both flags must agree, so an urgent channel cannot be paired with a plain one in the two
        // branches.
        return a.is(TYPE_URGENT) == b.is(TYPE_URGENT) &&
               a.is(TYPE_BROADCAST) == b.is(TYPE_BROADCAST);
    }
    if (both(a, b, ARRAY)) {
        auto rule = [this](const type_t& x, const type_t& y) { return equalityCompatible(x, y); };
        return sameArrays(a, b, rule);
    }
    if (both(a, b, TYPE_STRUCT)) {
        // Record fields recurse into this rule, so clocks and channels are accepted as fields
        // although the array case above uses the equality rule for its elements.
        auto rule = [this](const type_t& x, const type_t& y) { return inlineIfCompatible(x, y); };
        return sameFields(a, b, rule);
    }
    if (both(a, b, TYPE_SCALAR)) {
        return sameScalarSet(a, b);
    }
    return false;
}

bool TypeChecker::isModifiableMember(const symbol_t& member) const {
    // Locations and functions are members too, yet no place to store in.
    type_t type = member.getType();
    // The memo in modifiableTypes is asked last, after the members that are no storage have been
    // ruled out.
    return !type.is(TYPE_LOCATION) && !type.is(TYPE_FUNCTION) && type.getKind() != TYPE_DEF &&
           modifiableTypes(type);
}

// Follows the expression down to the identifier or process member that would be stored in, and
// asks whether that one is modifiable. Array indices and the left side of a comma play no part in
// the answer.
bool TypeChecker::isLeftValue(const expression_t& e) const {
    if (e.empty()) {
        return false;
    }
    kind_t kind = e.getKind();
    switch (kind) {
        case IDENTIFIER:
            return modifiableTypes(e.getType());
        case DOT:
            // A process's member is judged by its own declaration, not by the
            // process's type.
            if (symbol_t member = e.getProcessMember(); !member.isNull()) {
                return isModifiableMember(member);
            }
            return isLeftValue(e[0]);
        case ARRAY:
        case PREINCREMENT:
        case PREDECREMENT:
            return isLeftValue(e[0]);
        case INLINEIF:
            // Either branch may become the target, so both have to qualify and have identical
            // types; the condition e[0] is not looked at.
            return isLeftValue(e[1]) && isLeftValue(e[2]) &&
                   identicalTypes(e[1].getType(), e[2].getType());
        case COMMA:
            return isLeftValue(e[1]);
        default:
            // An assignment stands for its own target, so (a = b) = c is judged by a.
            return isAssignment(kind) && isLeftValue(e[0]);
    }
}

// Stricter than isLeftValue: an inline-if falls to the default and is refused, since its condition
// would choose the place.
bool TypeChecker::isFixedLeftValue(const expression_t& e) const {
    if (e.empty()) {
        return false;
    }
    kind_t kind = e.getKind();
    switch (kind) {
        case IDENTIFIER:
            return modifiableTypes(e.getType());
        case ARRAY:
            // With a modifiable array a, a[2] is fixed, while a[i] is not if i is a persistent
            // variable. For nested arrays the recursion on e[0] checks the inner indices too.
            return isFixedLeftValue(e[0]) && !readsPersistentVariable(e[1]);
        case DOT:
        case PREINCREMENT:
        case PREDECREMENT:
            return isFixedLeftValue(e[0]);
        case COMMA:
            return isFixedLeftValue(e[1]);
        default:
            return isAssignment(kind) && isFixedLeftValue(e[0]);
    }
}

// Combines two questions: whether the expression itself changes a persistent symbol, and whether a
// function it calls writes one. The constructor has to fill persistentVariables first, because a
// symbol absent from the set does not count as a side effect.
bool TypeChecker::hasNoSideEffect(const expression_t& expression) const {
    const std::set<symbol_t>& persistent = persistentVariables.symbols();
    return !expression.findChange(
        [&persistent](const symbol_t& symbol) { return persistent.count(symbol) != 0; },
        [this](const function_t& called) { return functionEffects.writesPersistent(called); });
}

bool TypeChecker::readsPersistentVariable(const expression_t& expression) const {
    const std::set<symbol_t>& persistent = persistentVariables.symbols();
    return expression.findDependency(
        [&persistent](const symbol_t& symbol) { return persistent.count(symbol) != 0; },
        [this](const function_t& called) { return functionEffects.readsPersistent(called); });
}

bool TypeChecker::isCompileTimeComputable(const expression_t& expression) const {
    return !expression.findDependency(
        [this](const symbol_t& symbol) {
            // Function names pass here because the second predicate judges the called function by
            // what it reads.
            return !symbol.getType().is(TYPE_FUNCTION) &&
                   !compileTimeComputableValues.contains(symbol);
        },
        [this](const function_t& called) {
            return !functionEffects.readsOnlyCompileTimeValues(called);
        });
}

// Reports the error without returning a result, so a caller that must stop on a bad condition has
// to test it itself.
void TypeChecker::requireCondition(const expression_t& expression) {
    if (!exprIsIntegral(expression)) {
        handleError(expression, "Boolean expected");
    }
}

// Reads the expression's type, so the expression must have been type-checked before. Void is
// accepted so that a call without a result can stand as a statement; an array is not in the list.
void TypeChecker::checkFunctionExpression(const expression_t& expression) {
    type_t type = expression.getType();
    if (!type.isIntegral() && !type.is(TYPE_CLOCK) && !type.is(TYPE_STRUCT) &&
        !type.is(TYPE_VOID) && !type.is(TYPE_SCALAR)) {
        handleError(expression, "Invalid expression in function");
    }
}

}  // namespace QAMO
