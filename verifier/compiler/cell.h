#ifndef TESSEL_VERIFIER_COMPILER_CELL_H
#define TESSEL_VERIFIER_COMPILER_CELL_H

// A piece of storage an expression may denote: the scope-tree node that
// describes it and the variable-table index of its first cell. Its
// addresses are offset .. offset + symbol->size - 1.

#include <cstdint>
#include <set>

#include "verifier/compiler/symbol.h"

struct Cell {
    Symbol* symbol;
    int32_t offset;

    // By node (in creation order), then offset.
    friend bool operator<(const Cell& a, const Cell& b) {
        if (a.symbol != b.symbol) return a.symbol->getSerial() < b.symbol->getSerial();
        return a.offset < b.offset;
    }
    friend bool operator==(const Cell& a, const Cell& b) {
        return a.symbol == b.symbol && a.offset == b.offset;
    }
};

using CellSet = std::set<Cell>;

#endif
