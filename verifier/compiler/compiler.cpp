/*
 * Creates and releases the compiler's shared state, searches edge updates for clock assignments
 * that can be positive, and maps expression kinds to byte code operations. The search walks the
 * processes and sets the scope of each before looking at its edges, because value ranges depend on
 * the scope.
 */
#include "verifier/compiler/compiler.h"

#include <vector>

#include "model/instance.h"
#include "model/template.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/undefined_range_exception.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"

Compiler::Compiler(QAMO::TimedAutomataSystem* model) : scalarInfo(this), model(model) {}

// Releases the program before the variable table it was built on, and the scope tree last.
Compiler::~Compiler() {
    values.clear();
    analyser = nullptr;
    program = nullptr;
    variableTable = nullptr;
    system = nullptr;
    root = nullptr;
}

bool Compiler::containsNonZeroClockAssignment(const QAMO::expression_t& e) {
    // Node by node from a work list, in the order of a recursive walk:
    // updates can be operator chains as long as the text.
    std::vector<const QAMO::expression_t*> pending{&e};
    while (!pending.empty()) {
        const QAMO::expression_t& node = *pending.back();
        // The reference points into the expression tree and not into the work list, so it stays
        // valid after the pop.
        pending.pop_back();
        if (node.empty()) continue;
        if (node.getKind() == QAMO::ASSIGN && node[0].getType().is(QAMO::TYPE_CLOCK)) {
            try {
                // Only the upper end matters: x = 0 does not count, while x = n with n in 0..5
                // does.
                if (analyser->valueRange(node[1]).upper > 0) return true;
            } catch (const UndefinedRangeException&) {
                // A value without a known range may be positive.
                return true;
            }
        }
        // Operands are pushed last to first, so the first operand is taken off next. Operands of
        // assignments are searched too.
        for (uint32_t k = node.getSize(); k > 0; --k) pending.push_back(&node[k - 1]);
    }
    return false;
}

bool Compiler::hasNonZeroClockAssignments() {
    Symbol* outer = scope;
    bool found = false;
    for (QAMO::instance_t& process : model->getProcesses()) {
        // The lookup starts from the scope the method was entered with, which is why that scope is
        // restored after every process.
        Symbol* node = scope->lookup(process.symbol);
        if (node == nullptr || process.templateRecord == nullptr) continue;
        // The locals of a process set live on its innermost level.
        for (int32_t k = 0; k < process.unboundCount && node->firstChild; ++k) {
            node = node->firstChild.get();
        }
        setScope(node);
        for (const QAMO::edge_t& edge : process.templateRecord->edges) {
            if (containsNonZeroClockAssignment(edge.assignment)) {
                found = true;
                break;
            }
        }
        // Restoring comes before the break, so the caller's scope is back whether or not something
        // was found.
        setScope(outer);
        if (found) break;
    }
    return found;
}

// A compound assignment shares the operation of its plain operator, so ASSMULT gives MULT. Kinds
// without a case, GT and GEQ among them, raise Bug, so a caller has to deal with them before
// asking here.
Operation Compiler::binaryOperation(QAMO::kind_t kind) {
    switch (kind) {
        case QAMO::PLUS:
            return Operation::PLUS;
        case QAMO::MULT:
        case QAMO::ASSMULT:
            return Operation::MULT;
        case QAMO::DIV:
        case QAMO::ASSDIV:
            return Operation::DIV;
        case QAMO::MOD:
        case QAMO::ASSMOD:
            return Operation::MOD;
        case QAMO::BIT_AND:
        case QAMO::ASSAND:
            return Operation::BAND;
        case QAMO::BIT_OR:
        case QAMO::ASSOR:
            return Operation::BOR;
        case QAMO::BIT_XOR:
        case QAMO::ASSXOR:
            return Operation::BXOR;
        case QAMO::BIT_LSHIFT:
        case QAMO::ASSLSHIFT:
            return Operation::BLSH;
        case QAMO::BIT_RSHIFT:
        case QAMO::ASSRSHIFT:
            return Operation::BRSH;
        case QAMO::MIN:
            return Operation::MIN;
        case QAMO::MAX:
            return Operation::MAX;
        case QAMO::LT:
            return Operation::LT;
        case QAMO::LEQ:
            return Operation::LE;
        default:
            throw Bug("Cannot build expression");
    }
}
