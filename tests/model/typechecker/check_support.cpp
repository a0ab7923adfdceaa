/*
 * Loads model text through the parse-and-check entry point and turns the recorded findings into
 * strings that tests can compare. checkModel keeps the source beside the system, because a finding
 * holds positions and describe() needs that same text to cut out the words it covers. Declaration
 * tests take the same path with a small process appended, while parseUnchecked uses the expression
 * builder directly and skips checking.
 */
#include "check_support.h"

#include <gtest/gtest.h>

#include "model/parser/expression_builder.h"
#include "model/parser/parser.h"
#include "model/typechecker/parse_and_check.h"

namespace QAMO::testing {

namespace {

// Moves a parser position into the text by its distance from the line start: a line at position
// 100 and offset 40 puts position 103 at offset 43.
uint32_t textOffset(const position_index_t::line_t& line, uint32_t position) {
    return line.offset + (position - line.position);
}

}  // namespace

std::string describe(const error_t& finding, const std::string& source) {
    uint32_t start = textOffset(finding.startLine, finding.start);
    uint32_t end = textOffset(finding.endLine, finding.end);
    // substr throws when its start lies past the end, and a reversed span would wrap the unsigned
    // length. The placeholder turns both into an ordinary mismatch.
    std::string covered = start <= end && end <= source.size() ? source.substr(start, end - start)
                                                               : "<outside the text>";
    return finding.message + " @ " + covered;
}

std::vector<std::string> describeAll(const std::vector<error_t>& list, const std::string& source,
                                     size_t first) {
    std::vector<std::string> result;
    for (size_t i = first; i < list.size(); ++i) result.push_back(describe(list[i], source));
    return result;
}

CheckedModel checkModel(const std::string& text) {
    CheckedModel model;
    model.system = std::make_unique<TimedAutomataSystem>();
    model.source = text;
    model.accepted = loadModelBuffer(text.c_str(), model.system.get(), true);
    return model;
}

CheckedModel checkDeclarations(const std::string& declarations) {
    // Appending keeps the offsets of the declarations unchanged.
    return checkModel(declarations + "\nprocess Idle() { state A; init A; }\nsystem Idle;");
}

symbol_t CheckedModel::symbol(const std::string& name) const {
    symbol_t found;
    // A failed lookup marks the test as failed but still returns a null symbol, which
    // initialiser() tests for.
    EXPECT_TRUE(system->getGlobals().frame.resolve(name, found)) << name;
    return found;
}

std::string CheckedModel::initialiser(const std::string& name) const {
    symbol_t found = symbol(name);
    if (found.isNull() || found.getData() == nullptr) return "<no variable>";
    // The data pointer is untyped, so name must belong to a variable.
    return static_cast<variable_t*>(found.getData())->initialiser.toString();
}

expression_t parseUnchecked(TimedAutomataSystem& system, const std::string& text) {
    ExpressionBuilder builder(&system);
    parseText(text.c_str(), &builder, true, PART_EXPRESSION, "");
    EXPECT_FALSE(builder.getExpressions().empty()) << text;
    return builder.getExpressions().empty() ? expression_t() : builder.getExpressions().back();
}

std::string typeClass(const expression_t& expression) {
    type_t type = expression.empty() ? type_t() : expression.getType();
    if (type.unknown()) return "none";
    // Drops the first and last character of the printed type, so "(int)" becomes "int".
    std::string text = type_t::createPrimitive(type.strip().getKind()).toString();
    return text.substr(1, text.size() - 2);
}

}  // namespace QAMO::testing
