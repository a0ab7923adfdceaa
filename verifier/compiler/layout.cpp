// The shape of declared values (sizes, field offsets, index ranges), their
// initial words, and the static slots of function parameters, locals and
// call results.

#include <algorithm>
#include <limits>

#include <boost/format.hpp>

#include "model/instance.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/evaluation_limits.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"
#include "verifier/model/compile_error.h"

namespace {

constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

}  // namespace

// Sizes are built bottom-up: a child is laid out before its parent, because the parent's size is
// made from the child's. Field offsets set here are relative to the start of the enclosing struct,
// not to the variable table.
void Compiler::computeLayout(Symbol* node) {
    const QAMO::type_t& type = node->type;
    // A reference takes one slot however large its target is. The target is still laid out, so its
    // own sizes and offsets are known.
    if (type.is(QAMO::TYPE_REF)) {
        if (node->firstChild) computeLayout(node->firstChild.get());
        node->size = 1;
    } else if (type.is(QAMO::TYPE_STRUCT)) {
        // Fields are packed in declaration order without gaps. A struct of an int, an array of
        // three ints and an int gets offsets 0, 1 and 4 and size 5.
        int32_t size = 0;
        for (Symbol* field = node->firstChild.get(); field != nullptr;
             field = field->nextSibling.get()) {
            computeLayout(field);
            field->offset = size;
            size += field->size;
        }
        node->size = size;
    } else if (type.is(QAMO::ARRAY)) {
        Symbol* element = node->firstChild.get();
        computeLayout(element);
        auto [lowerBound, upperBound] = type.getArraySize().getRange();
        node->lower = evaluateConstant(lowerBound);
        node->upper = evaluateConstant(upperBound);
        // The count is widened to 64 bits first, since the full int range has 2^32 elements.
        // Bounds 0 and 3 give 4 elements, 1 and 0 give an empty array, and 2 and 0 give -1, which
        // is refused.
        node->size = checkedArraySize(type, int64_t{node->upper} - node->lower + 1, element->size);
    } else if (type.is(QAMO::TYPE_PROCESS_SET)) {
        auto* instance = static_cast<QAMO::instance_t*>(node->declaration);
        Symbol* level = node;
        // Each unbound parameter takes one level of the symbol chain, the first parameter
        // outermost. Only index bounds are set here; the size of the set is left as it was.
        for (int32_t k = 0; k < instance->unboundCount && level != nullptr; ++k) {
            auto [lowerBound, upperBound] =
                instance->parameters[static_cast<uint32_t>(k)].getType().getRange();
            level->lower = evaluateConstant(lowerBound);
            level->upper = evaluateConstant(upperBound);
            level = level->firstChild.get();
        }
    } else if (!node->firstChild) {
        node->size = 1;
    }
}

// Descends through first subtypes until one has a position, so an error can point at source text
// even if the outer type has none. If none is found, the default position is returned.
QAMO::position_t Compiler::writtenPosition(QAMO::type_t type) {
    while (type.getPosition().isDefault() && type.size() > 0) type = type[0];
    return type.getPosition();
}

int32_t Compiler::checkedArraySize(const QAMO::type_t& type, int64_t count, int64_t elementSize) {
    if (count < 0) throw CompileError("Array size is negative", writtenPosition(type));
    // Both factors are at most 2^32, so the product fits.
    const int64_t words = count * elementSize;
    // The array must fit the limit by itself and also together with the slots already in the
    // table.
    if (words > static_cast<int64_t>(kDeclarationSizeLimit) ||
        static_cast<uint64_t>(words) + variableTable->size() > kDeclarationSizeLimit) {
        throw declarationTooLarge(type);
    }
    return static_cast<int32_t>(words);
}

// Called on entry for each symbol that gets static slots, so a table grown by structs and scalars
// is stopped too, not only one grown by arrays. A table exactly at the limit still passes.
void Compiler::checkDeclaredSlots(const QAMO::type_t& type) {
    if (variableTable->size() > kDeclarationSizeLimit) throw declarationTooLarge(type);
}

CompileError Compiler::declarationTooLarge(const QAMO::type_t& type) {
    return CompileError(
        (boost::format("Declaration is larger than %1% values") % kDeclarationSizeLimit).str(),
        writtenPosition(type));
}

// Builds an expression nested like the type, which computeInitialValues then flattens into words.
// Arrays are walked by the symbol's stored bounds, so those must have been computed before.
QAMO::expression_t Compiler::defaultInitialiser(Symbol* node) {
    const QAMO::position_t none;
    const QAMO::type_t& type = node->type;
    if (type.is(QAMO::TYPE_INT) || type.is(QAMO::TYPE_SCALAR)) {
        auto [lowerBound, upperBound] = type.getRange();
        if (lowerBound.empty() || upperBound.empty()) {
            return QAMO::expression_t::createConstant(0, none);
        }
        const int32_t lo = evaluateConstant(lowerBound);
        const int32_t hi = evaluateConstant(upperBound);
        // Zero is used where the range holds it, else the lower bound: -1..4 starts at 0, 3..7 at
        // 3 and -5..-2 at -5.
        return QAMO::expression_t::createConstant(lo > 0 || hi < 0 ? lo : 0, none);
    }
    if (type.is(QAMO::TYPE_STRUCT)) {
        std::vector<QAMO::expression_t> fields;
        for (Symbol* field = node->firstChild.get(); field != nullptr;
             field = field->nextSibling.get()) {
            fields.push_back(defaultInitialiser(field));
        }
        return QAMO::expression_t::createNary(QAMO::LIST, fields, none);
    }
    if (type.is(QAMO::ARRAY)) {
        std::vector<QAMO::expression_t> elements;
        Symbol* element = node->firstChild.get();
        // The 64-bit counter lets the loop end even when the upper bound is the largest int.
        for (int64_t i = node->lower; i <= node->upper; ++i) {
            elements.push_back(defaultInitialiser(element));
        }
        return QAMO::expression_t::createNary(QAMO::LIST, elements, none);
    }
    return QAMO::expression_t::createConstant(0, none);
}

// Replaces the pending words and rewinds the cursor, so words of an earlier symbol not yet fetched
// through nextValue are lost.
void Compiler::computeInitialValues(Symbol* node) {
    values.clear();
    QAMO::expression_t initialiser = node->initialiser;
    if (initialiser.empty()) initialiser = defaultInitialiser(node);
    const bool located = evaluateToList(initialiser, values, node->reference);
    // The first index is taken before the constants are appended. With 40 slots in the table, a
    // three-word value fills 40 to 42 and the list shrinks to the single word 40.
    if (node->reference && !located) {
        // A reference bound to a value points at constant slots holding it.
        const int32_t first = static_cast<int32_t>(variableTable->size());
        for (int32_t word : values) variableTable->addConstant(word);
        values.assign(1, first);
    }
    valueCursor = 0;
}

int32_t Compiler::nextValue() {
    // Asking for more words than the initialiser gave is an internal error, caught before reading
    // past the end.
    if (valueCursor >= values.size()) throw Bug("No initial value left");
    return values[valueCursor++];
}

// Walks the type depth first and appends one slot per scalar or reference. The offset is the table
// size on entry, so it must be taken before a slot is added.
void Compiler::addStaticVariables(const std::string& prefix, Symbol* node) {
    checkDeclaredSlots(node->type);
    const std::string name = prefix + node->name;
    node->setAbsoluteOffset(static_cast<int32_t>(variableTable->size()));
    const QAMO::type_t& type = node->type;
    if (node->reference) {
        variableTable->addStatic(name, 0, kMaxInt);
        if (node->firstChild) computeLayout(node->firstChild.get());
    } else if (type.is(QAMO::ARRAY)) {
        auto [lowerBound, upperBound] = type.getArraySize().getRange();
        node->lower = evaluateConstant(lowerBound);
        node->upper = evaluateConstant(upperBound);
        Symbol* element = node->firstChild.get();
        computeLayout(element);
        // Only the checks matter here, so the result is dropped. They run before the loop, so an
        // oversized array is refused before its slots are created.
        checkedArraySize(type, int64_t{node->upper} - node->lower + 1, element->size);
        for (int64_t i = node->lower; i <= node->upper; ++i) {
            addStaticVariables(name + "[" + std::to_string(i) + "]", element);
        }
    } else if (type.is(QAMO::TYPE_STRUCT)) {
        for (Symbol* field = node->firstChild.get(); field != nullptr;
             field = field->nextSibling.get()) {
            addStaticVariables(name + ".", field);
        }
    } else if (type.is(QAMO::TYPE_INT) || type.is(QAMO::TYPE_SCALAR)) {
        int32_t lower = kMinInt;
        int32_t upper = kMaxInt;
        if (type.is(QAMO::TYPE_RANGE)) {
            auto [lowerBound, upperBound] = type.getRange();
            lower = evaluateConstant(lowerBound);
            upper = evaluateConstant(upperBound);
            // Equal bounds are accepted and leave a single value.
            if (upper < lower) {
                throw CompileError("Upper bound must be larger than lower bound",
                                   writtenPosition(type));
            }
        }
        variableTable->addStatic(name, lower, upper);
    } else if (type.is(QAMO::TYPE_BOOL)) {
        variableTable->addStatic(name, 0, 1);
    } else {
        throw Bug("Cannot add variable");
    }
    // The size is the growth of the table since entry, nested slots included: an array 2..4 of int
    // entered at slot 10 fills 10 to 12 and has size 3.
    node->size = static_cast<int32_t>(variableTable->size()) - node->getAbsoluteOffset();
}
