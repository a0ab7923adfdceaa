#ifndef TESSEL_VERIFIER_COMPILER_COMPILE_ONLY_ROWS_H
#define TESSEL_VERIFIER_COMPILER_COMPILE_ONLY_ROWS_H

// The rows of the compile-only layout dump, collected while a model is
// compiled in compile-only mode: fields in decimal separated by ":", each
// row ended by a line end. Process-wide; every compilation starts from
// empty rows.

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

struct CompileOnlyRows {
    // location variable : process : invariant address
    std::string locationRows;
    // process : source variable : target variable : guard : sync : update
    std::string edgeRows;
    // address : reads : writes : text
    std::string expressionRows;
    // Per process, the variable of its initial location.
    std::vector<int32_t> initialAddresses;

    void clear();
    // "address:reads:writes:text\n", the sets ascending and joined by ",".
    void addExpressionRow(int32_t address, const std::set<int32_t>& reads,
                          const std::set<int32_t>& writes, const std::string& text);
};

CompileOnlyRows& compileOnlyRows();

#endif
