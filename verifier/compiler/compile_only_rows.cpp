/*
 * Formats rows into strings kept in one static instance, which each pass of the compiler clears
 * before adding its own.
 */
#include "verifier/compiler/compile_only_rows.h"

namespace {

// A std::set iterates in ascending order, so 7 and 2 come out as 2,7; an empty set adds nothing,
// leaving its field blank between the colons.
void appendSet(std::string& out, const std::set<int32_t>& values) {
    bool first = true;
    for (int32_t value : values) {
        if (!first) out += ',';
        out += std::to_string(value);
        first = false;
    }
}

}  // namespace

void CompileOnlyRows::clear() {
    locationRows.clear();
    edgeRows.clear();
    expressionRows.clear();
    initialAddresses.clear();
}

void CompileOnlyRows::addExpressionRow(int32_t address, const std::set<int32_t>& reads,
                                       const std::set<int32_t>& writes, const std::string& text) {
    expressionRows += std::to_string(address);
    expressionRows += ':';
    appendSet(expressionRows, reads);
    expressionRows += ':';
    appendSet(expressionRows, writes);
    expressionRows += ':';
    expressionRows += text;
    expressionRows += '\n';
}

CompileOnlyRows& compileOnlyRows() {
    static CompileOnlyRows rows;
    return rows;
}
