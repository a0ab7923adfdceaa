// The cells an expression may denote, and the addresses it reads and
// writes, as the edges and the compile-only dump list them.

#include <algorithm>
#include <iterator>

#include "verifier/compiler/expression_analyser.h"
#include "verifier/model/bug.h"

using QAMO::expression_t;

namespace {

[[noreturn]] void unsupported(const expression_t& expression) {
    throw Bug(boost::format("Expression not supported (%1%)") %
              static_cast<int32_t>(expression.getKind()));
}

bool inRange(QAMO::kind_t kind, QAMO::kind_t first, QAMO::kind_t last) {
    return kind >= first && kind <= last;
}

}  // namespace

void ExpressionAnalyser::collectPossibleIndex(const expression_t& expression, CellSet& cells) {
    const QAMO::kind_t kind = expression.getKind();
    // A reference names its argument's storage once the argument is known.
    auto referenced = [&](Symbol* node) {
        if (!isBound(node)) {
            throw Bug(boost::format("Not Implemented: %1%") % __PRETTY_FUNCTION__);
        }
        collectPossibleIndex(node->initialiser, cells);
    };

    switch (kind) {
        case QAMO::IDENTIFIER: {
            Symbol* node = scope == nullptr ? nullptr : scope->lookup(expression.getSymbol());
            if (node == nullptr) unsupported(expression);
            if (node->reference && node->parameter) {
                referenced(node);
            } else {
                cells.insert(Cell{node, node->getAbsoluteOffset()});
            }
            return;
        }
        case QAMO::ARRAY: {
            const QAMO::range_t index = valueRange(expression[1]);
            CellSet arrays;
            collectPossibleIndex(expression[0], arrays);
            for (const Cell& array : arrays) {
                Symbol* element = array.symbol->firstChild.get();
                if (element == nullptr) unsupported(expression);
                const int64_t first = std::max(array.symbol->lower, index.lower);
                const int64_t last = std::min(array.symbol->upper, index.upper);
                for (int64_t v = first; v <= last; ++v) {
                    const int64_t offset = array.offset + (v - array.symbol->lower) * element->size;
                    cells.insert(Cell{element, static_cast<int32_t>(offset)});
                }
            }
            return;
        }
        case QAMO::DOT: {
            CellSet records;
            collectPossibleIndex(expression[0], records);
            for (const Cell& record : records) {
                Symbol* field = record.symbol->findField(expression.getIndex());
                if (field == nullptr) unsupported(expression);
                if (field->reference && field->parameter) {
                    referenced(field);
                } else {
                    cells.insert(Cell{field, record.offset + field->offset});
                }
            }
            return;
        }
        case QAMO::INLINEIF:
            collectPossibleIndex(expression[1], cells);
            collectPossibleIndex(expression[2], cells);
            return;
        case QAMO::COMMA:
            collectPossibleIndex(expression[1], cells);
            return;
        case QAMO::PREINCREMENT:
        case QAMO::PREDECREMENT:
            collectPossibleIndex(expression[0], cells);
            return;
        case QAMO::CONSTANT:
        case QAMO::POSTINCREMENT:
        case QAMO::POSTDECREMENT:
        case QAMO::UNARY_MINUS:
        case QAMO::LIST:
        case QAMO::SYNC:
        case QAMO::DEADLOCK:
        case QAMO::FUNCALL:
            return;
        default:
            if (inRange(kind, QAMO::ASSIGN, QAMO::ASSRSHIFT)) {
                collectPossibleIndex(expression[0], cells);
                return;
            }
            if (inRange(kind, QAMO::PLUS, QAMO::RATE) || inRange(kind, QAMO::LT, QAMO::GT) ||
                inRange(kind, QAMO::NOT, QAMO::EXISTS) || inRange(kind, QAMO::EF, QAMO::LEADSTO)) {
                return;
            }
            unsupported(expression);
    }
}

void ExpressionAnalyser::addAddresses(const expression_t& expression,
                                      std::set<int32_t>& addresses) {
    CellSet cells;
    collectPossibleIndex(expression, cells);
    for (const Cell& cell : cells) {
        for (int32_t i = 0; i < cell.symbol->size; ++i) addresses.insert(cell.offset + i);
    }
}

void ExpressionAnalyser::readSet(const expression_t& expression, std::set<int32_t>& addresses) {
    if (expression.empty()) return;
    const QAMO::kind_t kind = expression.getKind();
    auto reads = [&](uint32_t i) { readSet(expression[i], addresses); };
    auto cells = [&](uint32_t i) { addAddresses(expression[i], addresses); };

    if (inRange(kind, QAMO::PLUS, QAMO::MAX) || inRange(kind, QAMO::LT, QAMO::GT)) {
        reads(0);
        reads(1);
        cells(0);
        cells(1);
        return;
    }
    if (inRange(kind, QAMO::ASSIGN, QAMO::ASSRSHIFT)) {
        reads(0);
        reads(1);
        cells(1);
        return;
    }
    switch (kind) {
        case QAMO::RATE:
        case QAMO::NOT:
        case QAMO::UNARY_MINUS:
        case QAMO::POSTINCREMENT:
        case QAMO::PREINCREMENT:
        case QAMO::POSTDECREMENT:
        case QAMO::PREDECREMENT:
            reads(0);
            cells(0);
            return;
        case QAMO::FORALL:
        case QAMO::EXISTS:
        case QAMO::DOT:
        case QAMO::SYNC:
            reads(0);
            return;
        case QAMO::ARRAY:
            reads(0);
            reads(1);
            cells(1);
            return;
        case QAMO::INLINEIF:
            reads(0);
            reads(1);
            reads(2);
            cells(0);
            return;
        case QAMO::COMMA:
            reads(0);
            reads(1);
            return;
        case QAMO::IDENTIFIER:
        case QAMO::CONSTANT:
        case QAMO::FUNCALL:
            return;
        default:
            unsupported(expression);
    }
}

void ExpressionAnalyser::writeSet(const expression_t& expression, std::set<int32_t>& addresses) {
    if (expression.empty()) return;
    const QAMO::kind_t kind = expression.getKind();
    auto writes = [&](uint32_t i) { writeSet(expression[i], addresses); };
    auto target = [&](uint32_t i) {
        if (const std::optional<Cell> cell = singleCell(expression[i])) {
            for (int32_t k = 0; k < cell->symbol->size; ++k) addresses.insert(cell->offset + k);
        }
    };

    if (inRange(kind, QAMO::PLUS, QAMO::BIT_RSHIFT) || inRange(kind, QAMO::LT, QAMO::GT)) {
        writes(0);
        writes(1);
        return;
    }
    if (inRange(kind, QAMO::ASSIGN, QAMO::ASSRSHIFT)) {
        writes(0);
        writes(1);
        target(0);
        return;
    }
    switch (kind) {
        case QAMO::MIN:
        case QAMO::MAX:
        case QAMO::ARRAY:
        case QAMO::COMMA:
            writes(0);
            writes(1);
            return;
        case QAMO::AND:
        case QAMO::OR:
        case QAMO::RATE:
        case QAMO::NOT:
        case QAMO::UNARY_MINUS:
        case QAMO::DOT:
        case QAMO::SYNC:
            writes(0);
            return;
        case QAMO::FORALL:
        case QAMO::EXISTS:
            writes(1);
            return;
        case QAMO::POSTINCREMENT:
        case QAMO::PREINCREMENT:
        case QAMO::POSTDECREMENT:
        case QAMO::PREDECREMENT:
            writes(0);
            target(0);
            return;
        case QAMO::INLINEIF: {
            writes(0);
            std::set<int32_t> first;
            std::set<int32_t> second;
            writeSet(expression[1], first);
            writeSet(expression[2], second);
            std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                                  std::inserter(addresses, addresses.end()));
            return;
        }
        case QAMO::IDENTIFIER:
        case QAMO::CONSTANT:
        case QAMO::FUNCALL:
            return;
        default:
            unsupported(expression);
    }
}

std::optional<Cell> ExpressionAnalyser::singleCell(const expression_t& expression) {
    CellSet cells;
    collectPossibleIndex(expression, cells);
    if (cells.size() != 1) return std::nullopt;
    return *cells.begin();
}
