// Stand-alone compiled expressions: updates and hooks as programs
// (compileExpression); guards, bounds, synchronisations and progress
// measures in their cheapest form (buildExpression): a shared constant, the
// variable itself, or a program.

#include <set>

#include "verifier/compiler/compile_modes.h"
#include "verifier/compiler/compile_only_rows.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/program_expression.h"
#include "verifier/compiler/variable.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"

ExpressionRef Compiler::compileExpression(const QAMO::expression_t& e) {
    // The entry address is taken before any code is emitted. The resulting expression holds that
    // address and the program, so the code must stay in place as long as the expression is used.
    const int32_t start = program->label();
    emitExpression(e);
    program->emit(e.getPosition(), Operation::HALT);
    if (compileOnly()) {
        std::set<int32_t> reads;
        std::set<int32_t> writes;
        analyser->readSet(e, reads);
        analyser->writeSet(e, writes);
        compileOnlyRows().addExpressionRow(start, reads, writes, e.toString(false));
    }
    return ExpressionRef(new ProgramExpression(program.get(), start));
}

ExpressionRef Compiler::buildExpression(const QAMO::expression_t& e) {
    // In this mode even constants and plain variables become code, so that each expression has an
    // address for its row in the dump.
    if (compileOnly()) {
        const int32_t start = program->label();
        emitValue(e);
        program->emit(e.getPosition(), Operation::HALT);
        std::set<int32_t> reads;
        std::set<int32_t> writes;
        CellSet cells;
        analyser->readSet(e, reads);
        analyser->writeSet(e, writes);
        analyser->collectPossibleIndex(e, cells);
        // Cells the expression may index count as reads here, in addition to those the analyser
        // reports.
        for (const Cell& cell : cells) reads.insert(cell.offset);
        compileOnlyRows().addExpressionRow(start, reads, writes, e.toString(false));
        return ExpressionRef(new ProgramExpression(program.get(), start));
    }

    switch (e.getKind()) {
        case QAMO::CONSTANT:
            return makeConstant(e.getValue());
        // The table entry itself serves as the expression, so no byte code is needed. For a clock
        // it evaluates to the clock's number.
        case QAMO::IDENTIFIER:
            return storageOf(e);
        case QAMO::SYNC:
            // The direction is carried by the sign: for channel id 7, a sync value of 1 gives 7
            // and a sync value of 0 gives -7. The id is read without a state, so it must not
            // depend on one. Other channel expressions, such as an indexed array, fall through to
            // a program.
            if (e[0].getKind() == QAMO::IDENTIFIER && (e.getSync() == 0 || e.getSync() == 1)) {
                const int32_t id = storageOf(e[0])->evaluate(nullptr);
                return makeConstant(e.getSync() == 1 ? id : -id);
            }
            break;
        default:
            break;
    }
    const int32_t start = program->label();
    emitValue(e);
    program->emit(e.getPosition(), Operation::HALT);
    return ExpressionRef(new ProgramExpression(program.get(), start));
}

// The variable-table entry an identifier names, through a reference.
ExpressionRef Compiler::storageOf(const QAMO::expression_t& identifier) {
    Symbol* node = scope->lookup(identifier.getSymbol());
    if (node == nullptr) throw Bug("Unknown identifier");
    Variable* entry = variableTable->at(static_cast<uint32_t>(node->getAbsoluteOffset()));
    // The slot of a reference holds the index of the entry it stands for: if slot 12 holds 40,
    // entry 40 is returned. That index is evaluated without a state, so it must be known at
    // compile time.
    if (node->reference) entry = variableTable->at(static_cast<uint32_t>(entry->evaluate(nullptr)));
    return ExpressionRef(entry);
}
