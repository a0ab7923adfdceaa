// The value intervals of the expression analyser.

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "verifier/compiler/arithmetic_operator.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/range_rules.h"
#include "verifier/compiler/undefined_range_exception.h"
#include "verifier/model/bug.h"
#include "verifier/model/cannot_evaluate_expression.h"

using QAMO::expression_t;
using QAMO::range_t;

namespace {

// The node describing a value's own shape: a reference's referenced value.
Symbol* shapeOf(Symbol* node) {
    return node != nullptr && node->reference ? node->firstChild.get() : node;
}

// Parameters and locals of a function live in its static frame and get
// their values when it runs, constants among them too: at compile time their
// slots hold nothing of them.
bool insideFunction(const Symbol* node) {
    for (const Symbol* level = node->parent; level != nullptr; level = level->parent) {
        if (level->type.is(QAMO::TYPE_FUNCTION)) return true;
    }
    return false;
}

bool isReferenceForm(QAMO::kind_t kind) {
    return kind == QAMO::IDENTIFIER || kind == QAMO::ARRAY || kind == QAMO::DOT;
}

bool isPart(const expression_t& expression) {
    return expression.getKind() == QAMO::ARRAY || expression.getKind() == QAMO::DOT;
}

// The value whose field or element, at any depth, the expression selects.
const expression_t& wholeOf(const expression_t& expression) {
    const expression_t* whole = &expression;
    while (isPart(*whole)) whole = &(*whole)[0];
    return *whole;
}

// The same selection from another whole value.
expression_t selectFrom(const expression_t& part, const expression_t& whole) {
    if (!isPart(part)) return whole;
    const expression_t from = selectFrom(part[0], whole);
    if (part.getKind() == QAMO::DOT) {
        return expression_t::createDot(from, part.getIndex(), part.getPosition(), part.getType());
    }
    return expression_t::createBinary(QAMO::ARRAY, from, part[1], part.getPosition(),
                                      part.getType());
}

// A member of a process named from outside it (in a query): the scope tree
// describes it in the template's terms, its type in this process's.
bool isMemberOfNamedProcess(const expression_t& expression) {
    for (const expression_t* part = &expression; isPart(*part); part = &(*part)[0]) {
        if (part->getKind() == QAMO::DOT && !part->getProcessMember().isNull()) return true;
    }
    return false;
}

}  // namespace

range_t ExpressionAnalyser::typeRangeOf(const QAMO::type_t& type, const expression_t& expression) {
    try {
        return typeRange(type);
    } catch (const UndefinedRangeException& error) {
        // Types built by the checker carry no text of their own: report the
        // expression instead.
        if (!error.getPosition().isDefault()) throw;
        throw UndefinedRangeException(expression.getPosition());
    }
}

bool ExpressionAnalyser::isBound(const Symbol* node) {
    return node->parameter && !node->initialiser.empty();
}

Symbol* ExpressionAnalyser::getSymbol(const expression_t& expression) const {
    // A call's result is in no storage of the tree (the call's symbol is the
    // function's, whose node has parameters and locals where a record has
    // fields).
    const bool ofCall = isPart(expression) && expression[0].getKind() == QAMO::FUNCALL;
    switch (expression.getKind()) {
        case QAMO::ARRAY: {
            if (ofCall) return nullptr;
            Symbol* array = shapeOf(getSymbol(expression[0]));
            return array == nullptr ? nullptr : array->firstChild.get();
        }
        case QAMO::DOT: {
            if (ofCall) return nullptr;
            Symbol* record = shapeOf(getSymbol(expression[0]));
            return record == nullptr ? nullptr : record->findField(expression.getIndex());
        }
        default: {
            const QAMO::symbol_t symbol = expression.getSymbol();
            if (symbol.isNull() || scope == nullptr) return nullptr;
            return scope->lookup(symbol);
        }
    }
}

template <typename Rule>
range_t ExpressionAnalyser::truthValued(Rule rule) {
    try {
        return rule();
    } catch (const UndefinedRangeException&) {
        // Comparisons of clocks and the like: still a truth value.
        return range_t(0, 1);
    }
}

range_t ExpressionAnalyser::binaryRange(QAMO::kind_t kind, const expression_t& expression,
                                        const expression_t& left, const expression_t& right) {
    const std::optional<range_t> result =
        range_rules::binary(kind, valueRange(left), valueRange(right));
    if (!result) throw UndefinedRangeException(expression.getPosition());
    return *result;
}

namespace {

bool isTruthValuedBinary(QAMO::kind_t kind) {
    return kind == QAMO::AND || kind == QAMO::OR || (kind >= QAMO::LT && kind <= QAMO::GT);
}

// The forms whose range follows from their first operand's (and a second
// operand's): chains of them along first operands can be as long as the
// text, so valueRange follows such a chain by a loop.
bool continuesRangeChain(QAMO::kind_t kind) {
    return isTruthValuedBinary(kind) || isArithmeticOperator(kind) || kind == QAMO::NOT ||
           kind == QAMO::UNARY_MINUS;
}

}  // namespace

range_t ExpressionAnalyser::valueRange(const expression_t& expression) {
    // As a recursive walk would: a binary form takes its second operand's
    // range before its first's, a form without a rule leaves the undefined
    // range to its nearest truth-valued ancestor (which is [0, 1]) or to
    // the caller, and the first operand of a form whose second operand had
    // no range is never looked at.
    struct Link {
        const expression_t* node;
        range_t second;
    };
    std::vector<Link> chain;
    std::optional<QAMO::position_t> undefinedAt;
    range_t range;
    const expression_t* first = &expression;
    for (;;) {
        const QAMO::kind_t kind = first->getKind();
        if (!continuesRangeChain(kind)) {
            try {
                range = formRange(*first);
            } catch (const UndefinedRangeException& error) {
                undefinedAt = error.getPosition();
            }
            break;
        }
        Link link{first, range_t()};
        if (kind != QAMO::NOT && kind != QAMO::UNARY_MINUS) {
            try {
                link.second = valueRange((*first)[1]);
            } catch (const UndefinedRangeException& error) {
                if (isTruthValuedBinary(kind)) {
                    range = range_t(0, 1);
                } else {
                    undefinedAt = error.getPosition();
                }
                break;
            }
        }
        chain.push_back(link);
        first = &(*first)[0];
    }
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        const expression_t& node = *link->node;
        const QAMO::kind_t kind = node.getKind();
        const bool truthValued = isTruthValuedBinary(kind) || kind == QAMO::NOT;
        if (undefinedAt) {
            // Comparisons of clocks and the like: still a truth value.
            if (truthValued) {
                undefinedAt.reset();
                range = range_t(0, 1);
            }
            continue;
        }
        if (kind == QAMO::NOT) {
            range = range_rules::logicalNot(range);
        } else if (kind == QAMO::UNARY_MINUS) {
            range = range_rules::negate(range);
        } else if (const std::optional<range_t> result =
                       range_rules::binary(kind, range, link->second)) {
            range = *result;
        } else if (truthValued) {
            range = range_t(0, 1);
        } else {
            undefinedAt = node.getPosition();
        }
    }
    if (undefinedAt) throw UndefinedRangeException(*undefinedAt);
    return range;
}

range_t ExpressionAnalyser::formRange(const expression_t& expression) {
    const QAMO::kind_t kind = expression.getKind();
    switch (kind) {
        case QAMO::CONSTANT:
            return range_t(expression.getValue());
        case QAMO::IDENTIFIER:
        case QAMO::ARRAY:
        case QAMO::DOT:
            return referenceRange(expression);
        case QAMO::FORALL:
        case QAMO::EXISTS:
            return range_t(0, 1);
        case QAMO::PREINCREMENT:
        case QAMO::PREDECREMENT: {
            // The stored value is in the target's range; only a target that
            // takes every value can see the step wrap.
            const range_t target = referenceRange(expression[0]);
            if (target == range_rules::everything()) return target;
            if (kind == QAMO::PREINCREMENT) {
                if (target.lower == std::numeric_limits<int32_t>::max()) return range_t();
                return range_t(target.lower + 1, target.upper);
            }
            if (target.upper == std::numeric_limits<int32_t>::min()) return range_t();
            return range_t(target.lower, target.upper - 1);
        }
        case QAMO::POSTINCREMENT:
        case QAMO::POSTDECREMENT:
            return valueRange(expression[0]);
        case QAMO::ASSIGN:
        case QAMO::ASSPLUS:
        case QAMO::ASSMINUS:
        case QAMO::ASSDIV:
        case QAMO::ASSMOD:
        case QAMO::ASSMULT:
        case QAMO::ASSAND:
        case QAMO::ASSOR:
        case QAMO::ASSXOR:
        case QAMO::ASSLSHIFT:
        case QAMO::ASSRSHIFT: {
            const expression_t& target = expression[0];
            auto stored = [&] {
                return kind == QAMO::ASSIGN
                           ? valueRange(expression[1])
                           : binaryRange(compoundOperator(kind), expression, target, expression[1]);
            };
            // A boolean target stores the truth value of what is assigned.
            const Symbol* node = getSymbol(target);
            const QAMO::type_t targetType = node != nullptr ? node->type : target.getType();
            if (targetType.is(QAMO::TYPE_BOOL)) {
                return truthValued([&] { return range_rules::truth(stored()); });
            }
            return referenceRange(target).intersect(stored());
        }
        case QAMO::INLINEIF: {
            const range_t condition =
                truthValued([&] { return range_rules::truth(valueRange(expression[0])); });
            if (condition.lower == 0 && condition.upper == 0) return valueRange(expression[2]);
            if (condition.lower == 1) return valueRange(expression[1]);
            return valueRange(expression[1]).join(valueRange(expression[2]));
        }
        case QAMO::COMMA:
            return valueRange(expression[1]);
        case QAMO::FUNCALL:
            return typeRangeOf(expression.getType(), expression);
        default:
            if (expression.getType().is(QAMO::TYPE_BOOL)) return range_t(0, 1);
            throw UndefinedRangeException(expression.getPosition());
    }
}

range_t ExpressionAnalyser::referenceRange(const expression_t& expression) {
    // A selection from a value that is no name's storage: what the whole
    // can be decides.
    if (isPart(expression)) {
        const expression_t& whole = wholeOf(expression);
        const QAMO::kind_t kind = whole.getKind();
        if (kind == QAMO::FUNCALL) {
            // The function's declared result type gives the part its type,
            // and what the function returns was range-checked when stored.
            return typeRangeOf(expression.getType(), expression);
        }
        if (kind == QAMO::INLINEIF) {
            return referenceRange(selectFrom(expression, whole[1]))
                .join(referenceRange(selectFrom(expression, whole[2])));
        }
        if (kind == QAMO::COMMA) return referenceRange(selectFrom(expression, whole[1]));
        if (kind >= QAMO::ASSIGN && kind <= QAMO::ASSRSHIFT) {
            return referenceRange(selectFrom(expression, whole[0]));
        }
    }
    Symbol* node = getSymbol(expression);
    if (node == nullptr) throw UndefinedRangeException(expression.getPosition());

    const QAMO::type_t& declared =
        isMemberOfNamedProcess(expression) ? expression.getType() : node->type;
    if (isBound(node)) {
        const expression_t& argument = node->initialiser;
        // A reference aliases its argument's storage, whose own range holds;
        // a value parameter that nothing writes has exactly its argument's
        // values, one that is written anything its type allows.
        if (node->reference && isReferenceForm(argument.getKind())) {
            return referenceRange(argument);
        }
        if (node->reference && !argument.getSymbol().isNull()) {
            return typeRangeOf(argument.getSymbol().getType(), expression);
        }
        if (node->written) return typeRangeOf(declared, expression).join(valueRange(argument));
        return valueRange(argument);
    }
    if (node->reference) return typeRangeOf(declared, expression);
    if (node->type.is(QAMO::CONSTANT) && !insideFunction(node)) {
        std::vector<int32_t> values;
        try {
            constantValues(expression, values);
        } catch (const CannotEvaluateExpression&) {
            // A process's constant named from outside is read from its slot,
            // as any member is, and there is no state to read: its declared
            // range holds its value, any value when it declares none.
            try {
                return typeRangeOf(declared, expression);
            } catch (const UndefinedRangeException&) {
                return range_rules::everything();
            }
        }
        // Every index the selection can take misses the array: no
        // evaluation of it gives a value.
        if (values.empty()) return range_t();
        const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
        return range_t(*lowest, *highest);
    }
    return typeRangeOf(declared, expression);
}

Symbol* ExpressionAnalyser::constantValues(const expression_t& expression,
                                           std::vector<int32_t>& values) {
    // Keeps, in every block of `blockSize` values, those from `first` up to
    // but excluding `last`.
    auto select = [&values, &expression](int64_t blockSize, int64_t first, int64_t last) {
        if (blockSize <= 0 || static_cast<int64_t>(values.size()) % blockSize != 0) {
            throw UndefinedRangeException(expression.getPosition());
        }
        std::vector<int32_t> kept;
        for (int64_t block = 0; block < static_cast<int64_t>(values.size()); block += blockSize) {
            for (int64_t i = first; i < last; ++i) kept.push_back(values[block + i]);
        }
        values.swap(kept);
    };

    switch (expression.getKind()) {
        case QAMO::ARRAY: {
            Symbol* array = shapeOf(constantValues(expression[0], values));
            if (array == nullptr || !array->firstChild) {
                throw UndefinedRangeException(expression.getPosition());
            }
            Symbol* element = array->firstChild.get();
            const range_t index =
                valueRange(expression[1]).intersect(range_t(array->lower, array->upper));
            const int64_t width = element->size;
            if (index.isEmpty()) {
                select(array->size, 0, 0);
            } else {
                select(array->size, (int64_t{index.lower} - array->lower) * width,
                       (int64_t{index.upper} - array->lower + 1) * width);
            }
            return element;
        }
        case QAMO::DOT: {
            Symbol* record = shapeOf(constantValues(expression[0], values));
            Symbol* field = record == nullptr ? nullptr : record->findField(expression.getIndex());
            if (field == nullptr) throw UndefinedRangeException(expression.getPosition());
            select(record->size, field->offset, int64_t{field->offset} + field->size);
            return field;
        }
        default: {
            std::vector<int32_t> words;
            compiler.evaluateToList(expression, words, false);
            values.insert(values.end(), words.begin(), words.end());
            const QAMO::symbol_t symbol = expression.getSymbol();
            return symbol.isNull() || scope == nullptr ? nullptr : scope->lookup(symbol);
        }
    }
}

range_t ExpressionAnalyser::typeRange(const QAMO::type_t& type) {
    const QAMO::kind_t kind = type.getKind();
    switch (kind) {
        case QAMO::TYPE_RANGE: {
            const auto bounds = type.getRange();
            if (!isConstantHere(bounds.first) || !isConstantHere(bounds.second)) {
                // A type as a query sees it: a member's result or variable
                // whose range a state variable or a quantified index gives.
                return range_t(boundValues(bounds.first).lower, boundValues(bounds.second).upper);
            }
            const int32_t lower = compiler.evaluateConstant(bounds.first);
            const int32_t upper = compiler.evaluateConstant(bounds.second);
            return range_t(lower, upper);
        }
        case QAMO::TYPE_BOOL:
        case QAMO::TYPE_LOCATION:
            return range_t(0, 1);
        case QAMO::ARRAY:
        case QAMO::TYPE_LABEL:
        case QAMO::TYPE_REF:
            if (type.size() > 0) return typeRange(type[0]);
            break;
        default:
            // Prefixes: const, meta, urgent, committed and the like.
            if (type.isPrefix() && type.size() > 0) return typeRange(type[0]);
            break;
    }
    throw UndefinedRangeException(type.getPosition());
}

bool ExpressionAnalyser::isConstantHere(const expression_t& expression) const {
    std::vector<const expression_t*> open{&expression};
    while (!open.empty()) {
        const expression_t& e = *open.back();
        open.pop_back();
        if (e.empty()) continue;
        if (e.getKind() == QAMO::IDENTIFIER) {
            const Symbol* node = scope == nullptr ? nullptr : scope->lookup(e.getSymbol());
            if (node == nullptr) return false;
            if (!node->type.is(QAMO::CONSTANT) && !node->type.is(QAMO::TYPE_FUNCTION) &&
                !node->parameter) {
                return false;
            }
        }
        for (uint32_t k = 0; k < e.getSize(); ++k) open.push_back(&e[k]);
    }
    return true;
}

range_t ExpressionAnalyser::boundValues(const expression_t& bound) {
    try {
        const range_t range = valueRange(bound);
        if (!range.isEmpty()) return range;
    } catch (const UndefinedRangeException&) {
    }
    return range_rules::everything();
}
