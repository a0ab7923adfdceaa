/*
 * Checks the initial values of declared variables and fits them to the declared type.
 * visitVariable first rejects an initialiser that is badly typed, not fixed at compile time or has
 * side effects. checkInitialiser then walks the type and the expression together, recursing into
 * nested lists. A list it has to take apart comes back as a new LIST node that carries the
 * declared type, with struct elements in field order.
 */
#include <utility>
#include <vector>

#include "model/typechecker/type_checker.h"

namespace QAMO {

void TypeChecker::visitVariable(variable_t& variable) {
    type_t type = variable.symbol.getType();
    checkDeclaredType(type, false);
    expression_t initialiser = variable.initialiser;
    if (initialiser.empty() || !typeCheckExpression(initialiser)) {
        return;
    }
    // Initial values exist before any state does.
    if (!isCompileTimeComputable(initialiser)) {
        handleError(initialiser, "Must be computable at compile time");
        return;
    }
    if (!hasNoSideEffect(initialiser)) {
        handleError(initialiser, "Initialiser must not have side effects");
        return;
    }
    // Reached only when the tests above have passed; after an earlier return the variable keeps
    // the expression it had.
    variable.initialiser = checkInitialiser(type, initialiser);
}

expression_t TypeChecker::checkInitialiser(const type_t& type, const expression_t& initialiser) {
    // A compatible expression is kept as the same node, which ends the recursion at the plain
    // values inside nested lists.
    if (assignmentCompatible(type, initialiser.getType())) {
        return initialiser;
    }
    if (initialiser.getKind() != LIST) {
        handleError(initialiser, "Invalid initialiser");
        return initialiser;
    }
    const uint32_t count = initialiser.getSize();
    // The field names the elements were written with; empty for an element
    // written without one.
    const type_t names = initialiser.getType();

    if (type.is(ARRAY)) {
        type_t element = type.getSub();
        std::vector<expression_t> elements;
        elements.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (!names.getRecordLabel(i).empty()) {
                handleError(initialiser[i], "Field name not allowed in array initialiser");
            }
            // A wrongly named element is reported but still checked and kept, so the new list is
            // as long as the written one.
            elements.push_back(checkInitialiser(element, initialiser[i]));
        }
        return expression_t::createNary(LIST, std::move(elements), initialiser.getPosition(), type);
    }

    if (type.is(TYPE_STRUCT)) {
        // An element without a name initialises the field after the one before.
        const uint32_t fields = type.getRecordSize();
        std::vector<expression_t> slots(fields);
        std::vector<bool> filled(fields, false);
        uint32_t field = 0;
        for (uint32_t i = 0; i < count; ++i, ++field) {
            const std::string& name = names.getRecordLabel(i);
            if (!name.empty()) {
                int32_t index = type.findIndexOf(name);
                if (index == -1) {
                    handleError(initialiser[i], "Unknown field");
                    break;
                }
                field = static_cast<uint32_t>(index);
            }
            // The index comes from a name or from counting on. With fields a, b and c, {b: 1, 2}
            // fills slots 1 and 2, while {c: 1, 2} counts on from 2 to 3 and stops here.
            if (field >= fields) {
                handleError(initialiser[i], "Excess elements in intialiser");
                break;
            }
            if (filled[field]) {
                // The first value stays in the slot, and counting goes on from this field.
                handleError(initialiser[i], "Multiple initialisers for field");
            } else {
                slots[field] = checkInitialiser(type.getSub(field), initialiser[i]);
                filled[field] = true;
            }
        }
        // Reports once however many fields are missing; their slots stay empty expressions in the
        // returned list.
        for (bool f : filled) {
            if (!f) {
                handleError(initialiser, "Incomplete initialiser");
                break;
            }
        }
        return expression_t::createNary(LIST, std::move(slots), initialiser.getPosition(), type);
    }

    handleError(initialiser, "Invalid initialiser");
    return initialiser;
}

}  // namespace QAMO
