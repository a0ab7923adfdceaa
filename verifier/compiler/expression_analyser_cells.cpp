// The cells an expression may denote, and the addresses it reads and
// writes, as the edges and the compile-only dump list them.

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "verifier/compiler/expression_analyser.h"
#include "verifier/model/bug.h"

using QAMO::expression_t;

namespace {

// Turns expression trees into sets of cells and of slot addresses. collectPossibleIndex is the
// base: it follows a reference through arrays, fields and bound parameters, starting from the
// analyser's current scope, which must be set before an identifier is resolved. readSet and
// writeSet visit the tree through afterOperands, where one function picks the operands to descend
// into and another adds a node's own addresses. Reads are taken from all the cells an operand may
// denote, writes only from a target that has exactly one. Results are added to the caller's set,
// which is not cleared first.
[[noreturn]] void unsupported(const expression_t& expression) {
    throw Bug(boost::format("Expression not supported (%1%)") %
              static_cast<int32_t>(expression.getKind()));
}

// Depends on the order in which the kinds are declared: a kind inserted between two bounds joins
// the range tests that span it.
bool inRange(QAMO::kind_t kind, QAMO::kind_t first, QAMO::kind_t last) {
    return kind >= first && kind <= last;
}

}  // namespace

// Recurses towards the name at the root of the reference, then builds outwards again: the cells of
// an array or record go into a local set, and only the selected elements or fields reach `cells`.
// An expression that denotes a value adds nothing, so an empty result is normal and not an error.
void ExpressionAnalyser::collectPossibleIndex(const expression_t& expression, CellSet& cells) {
    const QAMO::kind_t kind = expression.getKind();
    // A reference names its argument's storage once the argument is known.
    auto referenced = [&](Symbol* node) {
        // Without a bound argument the storage is unknown, and a partial answer would look like a
        // complete one to the caller.
        if (!isBound(node)) {
            throw Bug(boost::format("Not Implemented: %1%") % __PRETTY_FUNCTION__);
        }
        // The argument may itself be a reference parameter; the recursion then follows it to its
        // own argument.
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
            // The index is known only as an interval, so one array reference can yield many cells.
            const QAMO::range_t index = valueRange(expression[1]);
            CellSet arrays;
            collectPossibleIndex(expression[0], arrays);
            for (const Cell& array : arrays) {
                Symbol* element = array.symbol->firstChild.get();
                if (element == nullptr) unsupported(expression);
                // The interval is clipped to the array's bounds. With bounds [2,5], element size
                // 3, array offset 10 and an index in [4,9], v runs over 4 and 5 and gives offsets
                // 16 and 19. An index interval wholly outside the bounds adds no cell.
                const int64_t first = std::max(array.symbol->lower, index.lower);
                const int64_t last = std::min(array.symbol->upper, index.upper);
                // The 64-bit counter lets the loop end even when `last` is the largest 32-bit
                // value.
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
                // A reference field lives where its argument does, so the record's own offset
                // plays no part.
                if (field->reference && field->parameter) {
                    referenced(field);
                } else {
                    cells.insert(Cell{field, record.offset + field->offset});
                }
            }
            return;
        }
        // Either branch may be chosen, so both count; the condition is not part of what is
        // denoted.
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
        // These denote a value, not storage. The post forms are among them because they yield the
        // old value, while the pre forms above still name their operand.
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
            // An assignment denotes its target, which is why (x = 1) can stand where x can.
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

// A cell may span several slots: offset 16 with size 3 adds 16, 17 and 18.
void ExpressionAnalyser::addAddresses(const expression_t& expression,
                                      std::set<int32_t>& addresses) {
    CellSet cells;
    collectPossibleIndex(expression, cells);
    for (const Cell& cell : cells) {
        for (int32_t i = 0; i < cell.symbol->size; ++i) addresses.insert(cell.offset + i);
    }
}

namespace {

// Operand indices of one node, at most three.
struct Operands {
    uint32_t count = 0;
    uint32_t index[3] = {0, 0, 0};
};

// The list may hold at most three indices, the room in `index`; the loop does not check this.
Operands operands(std::initializer_list<uint32_t> indices) {
    Operands result;
    for (uint32_t i : indices) result.index[result.count++] = i;
    return result;
}

// Walks the tree bottom-up with a work list, not by recursion: operator
// chains can be as long as the model text. `walk(e)` names the operands to
// visit first (it is asked when e is reached), `own(e)` is e's own work,
// done after theirs.
template <typename Walk, typename Own>
void afterOperands(const expression_t& root, Walk walk, Own own) {
    struct Open {
        const expression_t* node;
        Operands operands;
        uint32_t next;
    };
    // An empty root has no kind to ask for, so neither function is called on it.
    if (root.empty()) return;
    std::vector<Open> open;
    open.push_back({&root, walk(root), 0});
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next < top.operands.count) {
            // `next` is advanced before the push below, because push_back may move the vector's
            // storage and leave `top` dangling. The node pointers stay good, as they point into
            // the tree and not into the vector.
            const expression_t& operand = (*top.node)[top.operands.index[top.next++]];
            if (!operand.empty()) open.push_back({&operand, walk(operand), 0});
            continue;
        }
        // The node is copied out first, since pop_back ends the life of `top`.
        const expression_t* done = top.node;
        open.pop_back();
        own(*done);
    }
}

}  // namespace

// Splits the work in two: `walk` reaches nested reads, `own` adds the operands whose values the
// node itself needs. For a[i] + b the sum adds the cells of a[i] and b, and the array node adds i.
void ExpressionAnalyser::readSet(const expression_t& expression, std::set<int32_t>& addresses) {
    auto walk = [](const expression_t& e) -> Operands {
        const QAMO::kind_t kind = e.getKind();
        if (inRange(kind, QAMO::PLUS, QAMO::MAX) || inRange(kind, QAMO::LT, QAMO::GT) ||
            inRange(kind, QAMO::ASSIGN, QAMO::ASSRSHIFT)) {
            return operands({0, 1});
        }
        switch (kind) {
            case QAMO::RATE:
            case QAMO::NOT:
            case QAMO::UNARY_MINUS:
            case QAMO::POSTINCREMENT:
            case QAMO::PREINCREMENT:
            case QAMO::POSTDECREMENT:
            case QAMO::PREDECREMENT:
            case QAMO::FORALL:
            case QAMO::EXISTS:
            case QAMO::DOT:
            case QAMO::SYNC:
                return operands({0});
            case QAMO::ARRAY:
            case QAMO::COMMA:
                return operands({0, 1});
            case QAMO::INLINEIF:
                return operands({0, 1, 2});
            case QAMO::IDENTIFIER:
            case QAMO::CONSTANT:
            case QAMO::FUNCALL:
                return {};
            default:
                unsupported(e);
        }
    };
    // The cells an operand may denote are read as well.
    auto own = [&](const expression_t& e) {
        const QAMO::kind_t kind = e.getKind();
        auto cells = [&](uint32_t i) { addAddresses(e[i], addresses); };
        if (inRange(kind, QAMO::PLUS, QAMO::MAX) || inRange(kind, QAMO::LT, QAMO::GT)) {
            cells(0);
            cells(1);
        } else if (inRange(kind, QAMO::ASSIGN, QAMO::ASSRSHIFT) || kind == QAMO::ARRAY) {
            cells(1);
        } else {
            switch (kind) {
                case QAMO::RATE:
                case QAMO::NOT:
                case QAMO::UNARY_MINUS:
                case QAMO::POSTINCREMENT:
                case QAMO::PREINCREMENT:
                case QAMO::POSTDECREMENT:
                case QAMO::PREDECREMENT:
                // Only the condition is read by the node itself. The branches are walked for their
                // inner reads, but their own cells are what the whole expression denotes.
                case QAMO::INLINEIF:
                    cells(0);
                    break;
                default:
                    break;
            }
        }
    };
    afterOperands(expression, walk, own);
}

// Lists a write only if no evaluation can skip it, so the operands visited are fewer than in
// readSet wherever a part may not run.
void ExpressionAnalyser::writeSet(const expression_t& expression, std::set<int32_t>& addresses) {
    auto walk = [](const expression_t& e) -> Operands {
        const QAMO::kind_t kind = e.getKind();
        if (inRange(kind, QAMO::PLUS, QAMO::BIT_RSHIFT) || inRange(kind, QAMO::LT, QAMO::GT) ||
            inRange(kind, QAMO::ASSIGN, QAMO::ASSRSHIFT)) {
            return operands({0, 1});
        }
        switch (kind) {
            case QAMO::MIN:
            case QAMO::MAX:
            case QAMO::ARRAY:
            case QAMO::COMMA:
                return operands({0, 1});
            // The second operand may be skipped by short-circuit evaluation, so its writes are not
            // certain.
            case QAMO::AND:
            case QAMO::OR:
            case QAMO::RATE:
            case QAMO::NOT:
            case QAMO::UNARY_MINUS:
            case QAMO::DOT:
            case QAMO::SYNC:
            case QAMO::POSTINCREMENT:
            case QAMO::PREINCREMENT:
            case QAMO::POSTDECREMENT:
            case QAMO::PREDECREMENT:
            // Only the condition surely runs; `own` deals with the branches.
            case QAMO::INLINEIF:
                return operands({0});
            case QAMO::FORALL:
            case QAMO::EXISTS:
                return operands({1});
            case QAMO::IDENTIFIER:
            case QAMO::CONSTANT:
            case QAMO::FUNCALL:
                return {};
            default:
                unsupported(e);
        }
    };
    auto own = [&](const expression_t& e) {
        const QAMO::kind_t kind = e.getKind();
        auto target = [&](uint32_t i) {
            // A target that may be one of several cells gives no certain write. With i in [0,1],
            // a[i] = 3 adds nothing when a has both elements.
            if (const std::optional<Cell> cell = singleCell(e[i])) {
                for (int32_t k = 0; k < cell->symbol->size; ++k) addresses.insert(cell->offset + k);
            }
        };
        if (inRange(kind, QAMO::ASSIGN, QAMO::ASSRSHIFT) ||
            inRange(kind, QAMO::POSTINCREMENT, QAMO::PREDECREMENT)) {
            target(0);
        } else if (kind == QAMO::INLINEIF) {
            // Only what both branches write is surely written.
            std::set<int32_t> first;
            // For c ? (x = 1, y = 2) : (x = 3) the sets are {x, y} and {x}, and only x is added.
            // std::set iterates in sorted order, as set_intersection requires.
            std::set<int32_t> second;
            writeSet(e[1], first);
            writeSet(e[2], second);
            std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                                  std::inserter(addresses, addresses.end()));
        }
    };
    afterOperands(expression, walk, own);
}

// Gives nullopt both for an expression that denotes no storage and for one that may denote several
// cells; callers cannot tell these apart.
std::optional<Cell> ExpressionAnalyser::singleCell(const expression_t& expression) {
    CellSet cells;
    collectPossibleIndex(expression, cells);
    if (cells.size() != 1) return std::nullopt;
    return *cells.begin();
}
