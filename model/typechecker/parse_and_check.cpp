/*
 * Ties the parser to the type checker. Each loader puts a builder in front of the caller's system,
 * lets a reader or parser drive it, and then runs the checker over what was built. The builder
 * only lives for the call, while the model and its errors stay in the system. parseExpression
 * follows the same path for a single expression, which it takes from the builder and checks
 * directly.
 */
#include "model/typechecker/parse_and_check.h"

#include "model/parser/expression_builder.h"
#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "model/parser/xml_reader.h"
#include "model/typechecker/type_checker.h"

namespace QAMO {

namespace {

// Type errors would only repeat what a syntax error has already said.
void checkWhenParsed(TimedAutomataSystem* system) {
    // Looks at the system's whole error list, so errors it held before this parse also keep the
    // checker from running.
    if (!system->hasErrors()) {
        TypeChecker checker(system);
        system->accept(checker);
    }
}

}  // namespace

int32_t loadXMLBuffer(const char* text, TimedAutomataSystem* system, bool newSyntax) {
    SystemBuilder builder(system);
    if (readXMLBuffer(text, &builder, newSyntax) != 0) {
        // Leaves before the type check; syntax errors in a readable document do not take this path
        // and still give 0.
        return -1;
    }
    checkWhenParsed(system);
    return 0;
}

int32_t loadXMLBuffer(const char* text, std::size_t length, TimedAutomataSystem* system,
                      bool newSyntax) {
    SystemBuilder builder(system);
    if (readXMLBuffer(text, length, &builder, newSyntax) != 0) {
        return -1;
    }
    checkWhenParsed(system);
    return 0;
}

int32_t loadXMLFile(const char* path, TimedAutomataSystem* system, bool newSyntax) {
    SystemBuilder builder(system);
    if (readXMLFile(path, &builder, newSyntax) != 0) {
        return -1;
    }
    checkWhenParsed(system);
    return 0;
}

bool loadModelBuffer(const char* text, TimedAutomataSystem* system, bool newSyntax) {
    SystemBuilder builder(system);
    parseModelText(text, &builder, newSyntax);
    checkWhenParsed(system);
    // The answer comes from the error list, which by now holds the errors of both phases.
    return !system->hasErrors();
}

bool loadModelFile(FILE* stream, TimedAutomataSystem* system, bool newSyntax) {
    SystemBuilder builder(system);
    parseModelStream(stream, &builder, newSyntax);
    checkWhenParsed(system);
    return !system->hasErrors();
}

expression_t parseExpression(const char* text, TimedAutomataSystem* system, bool newSyntax) {
    ExpressionBuilder builder(system);
    parseText(text, &builder, newSyntax, PART_EXPRESSION, "");
    ExpressionBuilder::ExpressionFragments& fragments = builder.getExpressions();
    // Takes the last fragment the builder holds, guarding against back() on an empty list.
    expression_t expression = fragments.empty() ? expression_t() : fragments.back();
    if (!system->hasErrors()) {
        TypeChecker checker(system);
        checker.typeCheckExpression(expression);
    }
    return expression;
}

}  // namespace QAMO
