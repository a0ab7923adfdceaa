// What the compiled code stores, described to the stored-value analysis as
// the code is emitted: every store into a cell (assignments, arguments of
// calls, results of functions, iteration variables, initialisers of locals)
// with a term for the value it stores.
//
// A function's reference parameter names its argument only at run time;
// stores through it are not described where the function is compiled.
// Instead every call that passes storage to a reference parameter that is
// not constant counts as a store of any value into that storage (the
// storage of an argument that is itself such a parameter is covered by the
// calls of the function it belongs to).
//
// Whatever is not described exactly counts as more, never as less: a value
// that cannot be followed (a read through a reference parameter, a query's
// call, a form without a rule) is taken by its interval, which covers every
// value in the bounds of what it reads; a store of a value that cannot be
// followed is a store of any value; a store whose cells cannot be told
// leaves no cell's values told.

#include <algorithm>
#include <limits>
#include <vector>

#include "verifier/compiler/analyser_in_scope.h"
#include "verifier/compiler/arithmetic_operator.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/meta_variable.h"
#include "verifier/compiler/regular_variable.h"
#include "verifier/compiler/scalar_type.h"
#include "verifier/compiler/undefined_range_exception.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/cannot_evaluate_expression.h"

namespace {

constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// Terms nested deeper than this are taken by their interval: the terms
// follow the expression's tree, and operator chains can be as long as the
// model text.
constexpr int kTermDepth = 32;

// A reference that may denote more cells than this (an element of a large
// array, by a varying index) is taken by its interval: the solver works a
// term out again whenever one of its cells changes.
constexpr std::size_t kCellsPerTerm = 256;

bool hasValueRule(QAMO::kind_t kind) {
    return isArithmeticOperator(kind) || kind == QAMO::AND || kind == QAMO::OR ||
           (kind >= QAMO::LT && kind <= QAMO::GT);
}

bool isUnboundReference(const Symbol* node) {
    return node->reference && node->parameter && node->initialiser.empty();
}

}  // namespace

bool Compiler::describingStores() const {
    return compilingModel && evaluationDepth == 0;
}

Compiler::Storage Compiler::denotedBy(Symbol* node, int32_t offset, CellSet& cells) {
    if (node->reference && node->parameter) {
        // A function's reference parameter names its argument only when the
        // function runs; a process's names the argument it was given.
        if (isUnboundReference(node)) return Storage::CellsAndArguments;
        return storageCells(node->initialiser, cells);
    }
    cells.insert(Cell{node, offset});
    return Storage::Cells;
}

Compiler::Storage Compiler::storageCells(const QAMO::expression_t& e, CellSet& cells) {
    // Storage::Cells < CellsAndArguments < Untold: the union of two
    // references is told as well as the worse of them.
    auto either = [](Storage first, Storage second) { return std::max(first, second); };
    const QAMO::kind_t kind = e.getKind();
    switch (kind) {
        case QAMO::IDENTIFIER: {
            Symbol* node = scope->lookup(e.getSymbol());
            // A name the scopes do not know names no cell of this compilation.
            if (node == nullptr) throw UndefinedRangeException(e.getPosition());
            return denotedBy(node, node->getAbsoluteOffset(), cells);
        }
        case QAMO::ARRAY: {
            CellSet arrays;
            const Storage found = storageCells(e[0], arrays);
            if (found == Storage::Untold || arrays.empty()) return found;
            const QAMO::range_t index = analyser->valueRange(e[1]);
            for (const Cell& array : arrays) {
                Symbol* element = array.symbol->firstChild.get();
                if (element == nullptr) return Storage::Untold;
                const int64_t first = std::max<int64_t>(array.symbol->lower, index.lower);
                const int64_t last = std::min<int64_t>(array.symbol->upper, index.upper);
                for (int64_t v = first; v <= last; ++v) {
                    const int64_t offset = array.offset + (v - array.symbol->lower) * element->size;
                    cells.insert(Cell{element, static_cast<int32_t>(offset)});
                }
            }
            return found;
        }
        case QAMO::DOT: {
            CellSet records;
            Storage found = storageCells(e[0], records);
            for (const Cell& record : records) {
                if (found == Storage::Untold) break;
                Symbol* field = record.symbol->findField(e.getIndex());
                if (field == nullptr) return Storage::Untold;
                found = either(found, denotedBy(field, record.offset + field->offset, cells));
            }
            return found;
        }
        case QAMO::INLINEIF: {
            const Storage first = storageCells(e[1], cells);
            return either(first, storageCells(e[2], cells));
        }
        case QAMO::COMMA:
            return storageCells(e[1], cells);
        case QAMO::PREINCREMENT:
        case QAMO::PREDECREMENT:
            return storageCells(e[0], cells);
        default:
            if (kind >= QAMO::ASSIGN && kind <= QAMO::ASSRSHIFT) return storageCells(e[0], cells);
            // A call's result and the like: storage no store is described
            // for.
            return Storage::Untold;
    }
}

StoredValues::Term Compiler::valueTerm(const QAMO::expression_t& e, int depth) {
    auto byInterval = [&] {
        try {
            const QAMO::range_t range = analyser->valueRange(e);
            return storedValues.range(range.lower, range.upper);
        } catch (const UndefinedRangeException&) {
        } catch (const CannotEvaluateExpression&) {
        }
        return storedValues.range(kMinInt, kMaxInt);
    };
    if (depth > kTermDepth) return byInterval();
    const QAMO::kind_t kind = e.getKind();
    switch (kind) {
        case QAMO::CONSTANT:
            return storedValues.constant(e.getValue());
        case QAMO::IDENTIFIER:
        case QAMO::ARRAY:
        case QAMO::DOT: {
            // Only exactly known cells are followed: a read through a
            // function's reference parameter may see any argument.
            CellSet cells;
            try {
                if (!isScalar(e.getType()) || storageCells(e, cells) != Storage::Cells) {
                    return byInterval();
                }
            } catch (const UndefinedRangeException&) {
                return byInterval();
            } catch (const CannotEvaluateExpression&) {
                return byInterval();
            }
            if (cells.empty() || cells.size() > kCellsPerTerm) return byInterval();
            std::vector<int32_t> indices;
            for (const Cell& cell : cells) {
                if (cell.symbol->size != 1) return byInterval();
                indices.push_back(cell.offset);
            }
            const StoredValues::Term read = storedValues.cells(indices);
            return indices.size() == 1 ? guardedRead(indices[0], read) : read;
        }
        case QAMO::NOT:
        case QAMO::UNARY_MINUS:
            return storedValues.unary(kind, valueTerm(e[0], depth + 1));
        case QAMO::INLINEIF:
            return storedValues.either(valueTerm(e[1], depth + 1), valueTerm(e[2], depth + 1));
        case QAMO::COMMA:
            return valueTerm(e[1], depth + 1);
        case QAMO::FUNCALL: {
            // What a function returns is solved for from the arguments of
            // the model's own calls. A query's call passes arguments of
            // its own, which no store describes; a call of a process's
            // member is not followed either.
            if (!compilingModel || e[0].getKind() != QAMO::IDENTIFIER || !isScalar(e.getType())) {
                return byInterval();
            }
            const Symbol* function = scope->lookup(e[0].getSymbol());
            if (function == nullptr) return byInterval();
            return storedValues.result(function->getSerial());
        }
        default:
            if (hasValueRule(kind)) {
                return storedValues.binary(kind, valueTerm(e[0], depth + 1),
                                           valueTerm(e[1], depth + 1));
            }
            return byInterval();
    }
}

bool Compiler::slotTerms(const QAMO::expression_t& e, std::vector<StoredValues::Term>& terms) {
    if (e.getKind() == QAMO::LIST) {
        for (uint32_t k = 0; k < e.getSize(); ++k) {
            if (!slotTerms(e[k], terms)) return false;
        }
        return true;
    }
    if (isScalar(e.getType())) {
        terms.push_back(valueTerm(e, 0));
        return true;
    }
    // Storage copied slot by slot: each slot has the values of that slot
    // of every cell the expression may denote.
    CellSet cells;
    if (storageCells(e, cells) != Storage::Cells || cells.empty() || cells.size() > kCellsPerTerm) {
        return false;
    }
    const int32_t size = cells.begin()->symbol->size;
    for (const Cell& cell : cells) {
        if (cell.symbol->size != size) return false;
    }
    for (int32_t k = 0; k < size; ++k) {
        std::vector<int32_t> indices;
        for (const Cell& cell : cells) indices.push_back(cell.offset + k);
        terms.push_back(storedValues.cells(indices));
    }
    return true;
}

void Compiler::describeStore(const CellSet& cells, int32_t size, const QAMO::expression_t& value,
                             bool truth) {
    // Slot k of the stored value goes to slot k of one of the cells.
    auto targets = [&cells](int32_t k) {
        std::vector<int32_t> slots;
        slots.reserve(cells.size());
        for (const Cell& cell : cells) slots.push_back(cell.offset + k);
        return slots;
    };
    const StoredValues::Mark mark = storedValues.mark();
    std::vector<StoredValues::Term> terms;
    if (size == 1 && isScalar(value.getType())) {
        const StoredValues::Term term = valueTerm(value, 0);
        terms.push_back(truth ? storedValues.unary(QAMO::NOT, storedValues.unary(QAMO::NOT, term))
                              : term);
    } else if (!slotTerms(value, terms) || terms.size() != static_cast<size_t>(size)) {
        for (const Cell& cell : cells) {
            for (int32_t k = 0; k < size; ++k) storedValues.storeAnything(cell.offset + k);
        }
        return;
    }
    for (int32_t k = 0; k < size; ++k) storedValues.store(targets(k), terms[k]);
    // Stores of values known at once keep nothing of their terms: a select
    // edge makes one per value.
    if (std::all_of(terms.begin(), terms.end(),
                    [this](StoredValues::Term term) { return storedValues.isClosed(term); })) {
        storedValues.release(mark);
    }
}

bool Compiler::targetCells(const QAMO::expression_t& target, CellSet& cells) {
    // Storage reached through a function's reference parameter is the
    // argument of one of the function's calls, each of which counts as a
    // store of any value into it.
    if (storageCells(target, cells) != Storage::Untold) return true;
    storedValues.abandon();
    return false;
}

template <typename Describe>
void Compiler::describing(Describe describe) {
    if (!describingStores()) return;
    AnalyserInScope inScope(*this);
    try {
        describe();
    } catch (const UndefinedRangeException&) {
        // Cells the analyser cannot name: no cell's values can be told.
        storedValues.abandon();
    } catch (const CannotEvaluateExpression&) {
        storedValues.abandon();
    }
}

void Compiler::describeAssignment(const QAMO::expression_t& target,
                                  const QAMO::expression_t& value) {
    // Clocks hold no integer values.
    if (target.getType().is(QAMO::TYPE_CLOCK)) return;
    describing([&] {
        // What the target and the value store comes before the store and
        // may come before a read of the value.
        if (mayStore(target) || mayStore(value)) guardedReads.clear();
        CellSet cells;
        if (!targetCells(target, cells) || cells.empty()) return;
        // A bool takes the truth value of what is assigned.
        describeStore(cells, cells.begin()->symbol->size, value,
                      target.getType().is(QAMO::TYPE_BOOL));
        forgetGuardedReads(cells);
    });
}

void Compiler::describeCompoundAssignment(const QAMO::expression_t& e) {
    // `v += k` stores what `v = v + k` stores, and `v++` what `v = v + 1`
    // does: the target's own read goes through the same rules as any
    // other (a guard that bounds it bounds the store).
    const QAMO::kind_t kind = e.getKind();
    const bool step = kind >= QAMO::POSTINCREMENT && kind <= QAMO::PREDECREMENT;
    const QAMO::expression_t operand =
        step ? QAMO::expression_t::createConstant(1, e.getPosition()) : e[1];
    describeAssignment(e[0], QAMO::expression_t::createBinary(compoundOperator(kind), e[0],
                                                              operand, e.getPosition(),
                                                              e[0].getType()));
}

void Compiler::describeAnyStore(const QAMO::expression_t& target) {
    describing([&] {
        CellSet cells;
        if (!targetCells(target, cells)) return;
        forgetGuardedReads(cells);
        for (const Cell& cell : cells) {
            for (int32_t k = 0; k < cell.symbol->size; ++k) {
                storedValues.storeAnything(cell.offset + k);
            }
        }
    });
}

void Compiler::describeArgument(Symbol* parameter, int32_t first,
                                const QAMO::expression_t& argument, bool storage) {
    describing([&] {
        if (!parameter->reference) {
            // A bool parameter takes the truth value of a value that is
            // not a bool.
            describeStore(CellSet{Cell{parameter, first}}, parameter->size, argument,
                          parameter->type.is(QAMO::TYPE_BOOL));
            for (int32_t k = 0; k < parameter->size; ++k) storedValues.storedBeforeRead(first + k);
            return;
        }
        if (!storage || parameter->type.is(QAMO::CONSTANT)) return;
        describeAnyStore(argument);
    });
}

void Compiler::describeReturn(const QAMO::expression_t& value) {
    if (activeFunctions.empty()) return;
    const Symbol* result = activeFunctions.back()->getFirstChild();
    if (result == nullptr || !isScalar(result->type)) return;
    describing(
        [&] { storedValues.returns(activeFunctions.back()->getSerial(), valueTerm(value, 0)); });
}

void Compiler::describeIteration(int32_t cell, int32_t first, int32_t last) {
    describing([&] {
        storedValues.store({cell}, storedValues.range(first, last));
        storedValues.storedBeforeRead(cell);
    });
}

void Compiler::describeInitialiser(Symbol* node, const QAMO::expression_t& initialiser) {
    describing([&] {
        describeStore(CellSet{Cell{node, node->getAbsoluteOffset()}}, node->size, initialiser,
                      node->type.is(QAMO::TYPE_BOOL));
        for (int32_t k = 0; k < node->size; ++k) {
            storedValues.storedBeforeRead(node->getAbsoluteOffset() + k);
        }
    });
}

std::shared_ptr<const ValueSet> Compiler::boundValues(const QAMO::expression_t& bound,
                                                      const QAMO::range_t& hull) {
    auto values = std::make_shared<ValueSet>(ValueSet::range(hull.lower, hull.upper));
    AnalyserInScope inScope(*this);
    if (compilingModel) {
        const StoredValues::Term term = valueTerm(bound, 0);
        storedValues.settle(term, values);
        networkBounds.emplace_back(term, values);
    } else if (storedValues.isSolved() || reachableValues || queryBoundCells != nullptr) {
        // A query's terms are dropped once read: a session may ask many.
        const StoredValues::Mark mark = storedValues.mark();
        const StoredValues::Term term = valueTerm(bound, 0);
        if (storedValues.isSolved()) storedValues.settle(term, values);
        if (reachableValues) *values = narrowedToReachable(term, *values);
        if (queryBoundCells != nullptr) {
            const std::size_t before = queryBoundCells->size();
            if (!storedValues.cellsOf(term, *queryBoundCells)) queryBoundCells->resize(before);
        }
        storedValues.release(mark);
    }
    return values;
}

const ValueSet* Compiler::reachableCell(int32_t cell) const {
    if (cell < 0 || static_cast<uint32_t>(cell) >= variableTable->size()) return nullptr;
    Variable* variable = variableTable->at(static_cast<uint32_t>(cell));
    const auto pick = [](const std::vector<ValueSet>& sets, int32_t index) -> const ValueSet* {
        return index >= 0 && static_cast<std::size_t>(index) < sets.size()
                   ? &sets[static_cast<std::size_t>(index)]
                   : nullptr;
    };
    if (auto* regular = dynamic_cast<RegularVariable*>(variable)) {
        return pick(reachableValues->ordinary, regular->getStateIndex());
    }
    if (auto* meta = dynamic_cast<MetaVariable*>(variable)) {
        return pick(reachableValues->meta, meta->getMetaIndex());
    }
    return nullptr;
}

ValueSet Compiler::narrowedToReachable(StoredValues::Term term, const ValueSet& values) const {
    const std::optional<ValueSet> found =
        storedValues.valuesOver(term, [this](int32_t cell) { return reachableCell(cell); });
    if (!found) return values;
    // Both hold every value the bound takes in a state of the network.
    ValueSet narrowed;
    for (const ValueSet::Run& run : values.runs()) narrowed.add(found->within(run.first, run.last));
    // A bound no state of the network evaluates keeps what it had: its
    // comparisons need values to be read.
    return narrowed.empty() ? values : narrowed;
}

void Compiler::narrowBoundValues(ReachableValues reachable) {
    reachableValues = std::move(reachable);
    // Every bound's new values are made before any is kept: memory that
    // runs out leaves them all as they were.
    std::vector<ValueSet> narrowed;
    try {
        narrowed.reserve(networkBounds.size());
        for (const auto& [term, values] : networkBounds) {
            narrowed.push_back(narrowedToReachable(term, *values));
        }
    } catch (...) {
        reachableValues.reset();
        throw;
    }
    for (std::size_t k = 0; k < narrowed.size(); ++k) {
        *networkBounds[k].second = std::move(narrowed[k]);
    }
}
