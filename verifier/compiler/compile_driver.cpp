// The whole compilation of a model, and the two debugging dumps.

#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

#include "model/instance.h"
#include "model/template.h"
#include "verifier/compiler/compile_modes.h"
#include "verifier/compiler/compile_only_rows.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/evaluation_limits.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/layout_dump.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/variable_info.h"

namespace {

// Locations of the whole network: per process, its template's count times
// the number of members of its set (an empty parameter range has none).
uint32_t countLocations(QAMO::TimedAutomataSystem& model, Symbol& root) {
    // Summed in 64 bits and held at the 32-bit maximum, so a huge network gives the largest count
    // and does not wrap round to a small one.
    uint64_t total = 0;
    for (QAMO::instance_t& process : model.getProcesses()) {
        Symbol* level = root.lookup(process.symbol);
        if (level == nullptr || process.templateRecord == nullptr) throw Bug("Unknown process");
        uint64_t factor = 1;
        for (int32_t k = 0; k < process.unboundCount && level != nullptr; ++k) {
            // Bounds are inclusive, so 0..3 gives 4 values. The subtraction is done in 64 bits
            // because a full integer range has 2^32 values.
            const int64_t values = int64_t{level->upper} - level->lower + 1;
            // An empty range makes the factor 0, and it stays 0 through the remaining parameters.
            // Capping the factor after each step keeps the next product within 64 bits.
            factor = values > 0 ? factor * static_cast<uint64_t>(values) : 0;
            if (factor > std::numeric_limits<uint32_t>::max())
                factor = std::numeric_limits<uint32_t>::max();
            // Each free parameter has its own level in the scope tree, with the next parameter's
            // level as its first child.
            level = level->firstChild.get();
        }
        total += factor * process.templateRecord->locations.size();
        if (total > std::numeric_limits<uint32_t>::max())
            total = std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(total);
}

}  // namespace

// Compiles the network again and again until no process-set member is wider than the layout
// assumed for it. The widths measured in one pass carry over to the next, while everything else is
// rebuilt from empty.
base::Ref<System> Compiler::compile() {
    compilingModel = true;
    // Clears the flag when the function returns and when an exception leaves it, so a failed
    // compilation does not leave it set.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{compilingModel};
    for (;;) {
        memberWidths.startPass();
        try {
            compileNetwork();
        } catch (const CannotEvaluateExpression& error) {
            // This handler adds the position to the error and must stand before the catch-all. On
            // an outgrown layout the error is dropped, since the pass is repeated anyway.
            if (!memberWidths.outgrown()) throw CompileError(error.what(), error.getPosition());
        } catch (...) {
            // Whatever a pass on a layout already outgrown finds is found
            // again, if it is the model's, on the layout that fits.
            if (!memberWidths.outgrown()) throw;
        }
        // Also reached when compileNetwork returned early or its error was dropped, so the widths
        // alone decide whether the result is kept.
        if (!memberWidths.outgrown()) break;
        startOver();
    }

    if (debugVM()) {
        writeDebugDump(std::cout);
    } else if (compileOnly()) {
        writeLayoutDump(std::cout, *system, *variableTable, *program, compileOnlyRows());
        std::cout.flush();
        std::exit(0);
    }
    return system;
}

// Runs one pass: global declarations first, then the processes, then whatever refers to the
// finished network, such as hooks, channel priorities and the check of clock constants. It returns
// early after the processes when a member outgrew the layout, and compile then starts over.
void Compiler::compileNetwork() {
    // Rows of an earlier compilation, failed or not, never reach this dump.
    compileOnlyRows().clear();
    unrolled = 0;
    // The program is built on the variable table, and setScope passes the scope on to the
    // analyser, so the tables and the analyser must exist before the scope is set.
    variableTable = new VariableTable();
    program = new Program(variableTable.get());
    analyser = new ExpressionAnalyser(*this);
    root = new Symbol();
    setScope(root.get());
    root->addFrame(model->getGlobals().frame);

    for (Symbol* child = root->firstChild.get(); child != nullptr;
         child = child->nextSibling.get()) {
        computeLayout(child);
        computeInitialValues(child);
        declareVariables("", child);
    }

    // Counting locations looks the processes up in the scope tree, so the tree must be filled by
    // now. The processes in turn need the system, which is why it is created between the two
    // loops.
    system = new System(countLocations(*model, *root));

    for (QAMO::instance_t& process : model->getProcesses()) {
        Symbol* node = root->lookup(process.symbol);
        if (node == nullptr) throw Bug("Unknown process");
        std::vector<int32_t> chosen;
        compileProcess(node->name, node, chosen);
    }
    // Nothing after the processes may see members laid out too narrow.
    if (memberWidths.outgrown()) return;

    compileProgressMeasures(model->getGlobals().progress);

    const QAMO::expression_t before = model->getBeforeUpdate();
    if (!before.empty()) system->addBeforeUpdate(compileExpression(before));
    const QAMO::expression_t after = model->getAfterUpdate();
    if (!after.empty()) system->addAfterUpdate(compileExpression(after));
    // A hook has neither guard nor synchronisation, so those two are passed empty. The effects are
    // recorded even for an empty hook, which then names no symbols.
    beforeUpdateEffects = effectsOf(symbolsOf(QAMO::expression_t(), QAMO::expression_t(), before));
    afterUpdateEffects = effectsOf(symbolsOf(QAMO::expression_t(), QAMO::expression_t(), after));
    templateSymbols.clear();

    if (model->hasPriorities()) {
        system->hasPriorities = true;
        system->defaultChannelPriority = model->getDefaultChanPriority();
        for (const QAMO::chan_priority_t& priority : model->getChanPriorities()) {
            std::vector<int32_t> words;
            // The channel expression is evaluated to its words, and the first word is the id from
            // which setChannelPriority starts, with the type passed alongside.
            evaluateToList(priority.channel, words, false);
            if (words.empty()) throw Bug("Channel priority without a channel");
            setChannelPriority(words.front(), priority.channel.getType(), priority.level);
        }
    }

    // Every process has been declared by this point, so the clock count is final and the
    // remembered largest constant can be judged.
    checkClockConstants();
    if (!hasScalarsets()) storedValues.solve(*variableTable);
}

// Leaves memberWidths alone, because its measurements are what make the next pass fit better. The
// count of unrolled copies is not reset here either; compileNetwork zeroes it at its start.
void Compiler::startOver() {
    // The compilation fills the process-wide tables from empty.
    analyser = nullptr;
    program = nullptr;
    variableTable = nullptr;
    system = nullptr;
    // The scope is cleared directly and not through setScope, which would use the analyser just
    // released.
    scope = nullptr;
    root = nullptr;
    ChannelInfo::clear();
    ClockInfo::clear();
    VariableInfo::ordinary().clear();
    VariableInfo::meta().clear();
    scalarInfo = ScalarInfo(this);
    values.clear();
    valueCursor = 0;
    keptBounds = KeptBounds();
    activeFunctions.clear();
    clockConstantsChecked = false;
    nonZeroClockAssignments = false;
    formulaSize = 0;
    insideQuantifierNest = false;
    formulaPosition = QAMO::position_t();
    storedValues = StoredValues();
    networkBounds.clear();
    reachableValues.reset();
    edgeEffects.clear();
    beforeUpdateEffects = Effects();
    afterUpdateEffects = Effects();
    effectRuns.clear();
    templateSymbols.clear();
    evaluationDepth = 0;
    largestClockConstant = {0, QAMO::position_t()};
}

void Compiler::writeDebugDump(std::ostream& out) const {
    root->print(out, "");
    variableTable->print(out);
    out << "\n";
    program->print(out);
    out << "\n";
    out.flush();
}

// Adds to a running total and is meant to be called before the copies are made, so that the error
// comes before the memory is spent. An empty range counts nothing, and returning early keeps a
// negative count from becoming a huge unsigned one.
void Compiler::countUnrolled(int64_t copies, QAMO::position_t at) {
    if (copies <= 0) return;
    unrolled += static_cast<uint64_t>(copies);
    if (unrolled > kUnrollingLimit) {
        // Not through a format: its stream would swallow a failed allocation
        // of the message and go on allocating.
        throw CompileError("Unrolling makes more than " + std::to_string(kUnrollingLimit) + " copies",
                           at);
    }
}

// The compiler and the analyser must agree on the scope, or the same name could resolve to
// different nodes. The analyser must exist when this is called.
void Compiler::setScope(Symbol* node) {
    scope = node;
    analyser->setScope(node);
}
