// One template edge, for the process being instantiated, as a compiled
// Edge: guard program and clock-guard formula, update, synchronisation with
// the signed channel ids it may use, and the clocks and variables it reads
// and writes. Its code lies in the program in the order guard, update,
// synchronisation.

#include <map>
#include <set>

#include "verifier/compiler/compile_modes.h"
#include "verifier/compiler/compile_only_rows.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"
#include "verifier/model/edge.h"
#include "verifier/model/process.h"

base::Ref<Edge> Compiler::compileEdge(Process* process, const QAMO::edge_t& edge) {
    base::Ref<Edge> compiled(new Edge());
    // Locations are found by their number in the template, so the process must already hold them
    // in that order.
    compiled->source = process->locations.at(static_cast<size_t>(edge.source->number));
    compiled->target = process->locations.at(static_cast<size_t>(edge.target->number));
    compiled->process = process;

    // Stands for a missing guard, which then holds, and for a missing update, which then changes
    // nothing.
    const QAMO::expression_t one = QAMO::expression_t::createConstant(1, QAMO::position_t());
    const QAMO::expression_t guard = edge.guard.empty() ? one : edge.guard;
    QAMO::expression_t clockPart = extractClockGuard(guard);
    if (clockPart.empty()) clockPart = one;
    const int32_t guardAddress = program->label();
    // The program covers the whole guard, clock comparisons included, while the formula holds only
    // the clock part, or 1 when there is none.
    ExpressionRef guardProgram = buildExpression(guard);
    TCTLExpressionRef guardFormula = compilePredicate(clockPart);
    compiled->setGuard(guardProgram, guardFormula, guard.toString(true));

    const QAMO::expression_t update = edge.assignment.empty() ? one : edge.assignment;
    const int32_t updateAddress = program->label();
    {
        // The guard bounds the update's reads only while it is compiled.
        struct Unbound {
            std::map<int32_t, ValueSet::Run>& reads;
            // A destructor clears the bounds even when compiling the update throws, so they cannot
            // reach the next expression compiled.
            ~Unbound() { reads.clear(); }
        } unbound{guardedReads};
        // Has to come before the update is compiled, which is when the bounds are used.
        boundReadsByGuard(edge, guard);
        compiled->setUpdate(compileExpression(update), update.toString(true));
    }

    std::set<int32_t> reads;
    std::set<int32_t> writes;
    // Guard, synchronisation and update share one read set, but only the update adds writes.
    analyser->readSet(guard, reads);
    analyser->readSet(edge.synchronisation, reads);
    analyser->readSet(update, reads);
    analyser->writeSet(update, writes);
    compiled->setClockSets(variableTable->clockIndices(reads), variableTable->clockIndices(writes));
    compiled->setVariableSets(variableTable->variableIndices(reads),
                              variableTable->variableIndices(writes));

    int32_t syncAddress = 0;
    const QAMO::expression_t& sync = edge.synchronisation;
    if (!sync.empty()) {
        CellSet cells;
        // An index into a channel array may take several values, so every channel the expression
        // can denote is collected.
        analyser->collectPossibleIndex(sync[0], cells);
        std::set<int32_t> channels;
        evaluateCells(cells, channels);
        std::set<int32_t> ids;
        // The sign gives the direction: channels 3 and 4 become 3 and 4 when getSync() is 1,
        // otherwise -3 and -4, and valueProjection takes negative ids as receiving.
        for (int32_t id : channels) ids.insert(sync.getSync() == 1 ? id : -id);
        syncAddress = program->label();
        compiled->setSync(buildExpression(sync), ids, sync.toString(true));
    } else {
        syncAddress = program->label();
        // An edge without synchronisation still gets a program, the constant 0, so its row has an
        // address here too.
        compiled->setSync(
            buildExpression(QAMO::expression_t::createConstant(0, QAMO::position_t())), {}, "tau");
    }

    if (compileOnly()) {
        Symbol* source = scope->lookup(edge.source->symbol);
        Symbol* target = scope->lookup(edge.target->symbol);
        if (source == nullptr || target == nullptr) throw Bug("Unknown edge location");
        // The process index is that of the last process in the system, so this one must already be
        // appended. The row puts the synchronisation address before the update address, unlike the
        // order of the code.
        compileOnlyRows().edgeRows +=
            std::to_string(system->processes.size() - 1) + ":" +
            std::to_string(source->getAbsoluteOffset()) + ":" +
            std::to_string(target->getAbsoluteOffset()) + ":" + std::to_string(guardAddress) + ":" +
            std::to_string(syncAddress) + ":" + std::to_string(updateAddress) + "\n";
    }
    return compiled;
}
