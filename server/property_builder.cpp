/*
 * Turns query text into property records. While a text is parsed, operand expressions wait on the
 * inherited expression stack until property() pops them, puts the quantifier node over them,
 * refuses unsupported deadlock predicates, type-checks the result and appends a record. Both parse
 * methods empty the record list first, so earlier results do not survive a new text.
 */
#include "server/property_builder.h"

#include <vector>

#include "model/parser/parser.h"
#include "model/type_exception.h"
#include "verifier/model/bug.h"

PropertyBuilder::PropertyBuilder(QAMO::TimedAutomataSystem* model)
    : QAMO::ExpressionBuilder(model), checker(model) {}

PropertyBuilder::~PropertyBuilder() = default;

int PropertyBuilder::parse(const char* text) {
    clear();
    return QAMO::parsePropertyString(text, this);
}

int PropertyBuilder::parseStream(FILE* stream) {
    clear();
    return QAMO::parsePropertyStream(stream, this);
}

void PropertyBuilder::property(QAMO::kind_t kind) {
    QAMO::expression_t expression;
    switch (kind) {
        case QAMO::EF:
        case QAMO::EG:
        case QAMO::AF:
        case QAMO::AG:
            expression = QAMO::expression_t::createUnary(kind, popExpression(), position);
            break;
        case QAMO::LEADSTO: {
            // The right operand was pushed last and comes off first: for p --> q the first pop
            // gives q, the second p. Swapping the pops would reverse the property.
            QAMO::expression_t right = popExpression();
            QAMO::expression_t left = popExpression();
            expression = QAMO::expression_t::createBinary(kind, left, right, position);
            break;
        }
        default:
            throw Bug("Invalid property type");
    }

    // The search covers the whole new node, so for LEADSTO a deadlock on either side is refused.
    if ((kind == QAMO::EG || kind == QAMO::AF || kind == QAMO::LEADSTO) &&
        containsDeadlock(expression)) {
        throw QAMO::TypeException("Cannot handle deadlock predicate in E[], A<> and --> formula");
    }

    checker.checkProperty(expression);
    // The list is the model's, so an error left by an earlier property of the same text keeps this
    // one out too.
    if (system->hasErrors()) return;

    PropertyRecord record;
    record.expression = expression;
    record.line = static_cast<int32_t>(system->findPosition(position.start).line);
    // Taken before the push: the first record gets 0, the second 1.
    record.number = static_cast<int32_t>(records.size());
    switch (kind) {
        case QAMO::AG:
            record.kind = PropertyRecord::AllGlobally;
            break;
        case QAMO::EF:
            record.kind = PropertyRecord::ExistsEventually;
            break;
        case QAMO::EG:
            record.kind = PropertyRecord::ExistsGlobally;
            break;
        case QAMO::AF:
            record.kind = PropertyRecord::AllEventually;
            break;
        // Only LEADSTO gets here, since the first switch threw for other kinds.
        default:
            record.kind = PropertyRecord::LeadsTo;
            break;
    }
    records.push_back(record);
}

bool containsDeadlock(const QAMO::expression_t& expression) {
    // From a work list: a query can be an operator chain as long as its text.
    std::vector<const QAMO::expression_t*> pending{&expression};
    while (!pending.empty()) {
        // Refers to the expression node, not to the list's slot, so it stays valid after the pop
        // and the pushes below.
        const QAMO::expression_t& e = *pending.back();
        pending.pop_back();
        if (e.empty()) continue;
        if (e.getKind() == QAMO::DEADLOCK) return true;
        for (uint32_t i = 0; i < e.getSize(); ++i) pending.push_back(&e[i]);
    }
    return false;
}
