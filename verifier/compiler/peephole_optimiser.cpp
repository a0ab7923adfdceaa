/*
 * Shortens the tail of a program while it is being built, by matching patterns at the start
 * addresses kept in the program's window. optimise repeats applyOnce, which tries the rules for
 * three instructions, then two, then one, and the Outcome says whether another round follows. A
 * rule edits words in place, cuts them off with truncate or emits a replacement. An emission
 * inside a rule runs optimise again before it returns, so the calls nest.
 */
#include "verifier/compiler/peephole_optimiser.h"

#include <vector>

#include "verifier/compiler/program.h"
#include "verifier/compiler/variable.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"

namespace {

// Folding is done in unsigned arithmetic, where overflow wraps instead of being undefined:
// 2147483647 + 1 comes back from here as -2147483648.
int32_t wrap(uint32_t value) {
    return static_cast<int32_t>(value);
}

bool is(const Program& program, int32_t address, Operation operation) {
    return program.getCode(address) == opcode(operation);
}

// The instruction at address must have an operand; for one without, this would read the next
// instruction's operation word.
int32_t operandOf(const Program& program, int32_t address) {
    return program.getCode(address + 1);
}

// x op y as the interpreter computes it, for the operations that fold.
int32_t fold(int32_t op, int32_t x, int32_t y) {
    switch (op) {
        case opcode(Operation::PLUS):
            return wrap(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
        case opcode(Operation::MULT):
            return wrap(static_cast<uint32_t>(x) * static_cast<uint32_t>(y));
        case opcode(Operation::BAND):
            return x & y;
        case opcode(Operation::BOR):
            return x | y;
        case opcode(Operation::BXOR):
            return x ^ y;
        case opcode(Operation::AND):
            // The operands can be any numbers, but the result is 0 or 1: push 5, push 7, AND folds
            // to push 1.
            return x != 0 && y != 0 ? 1 : 0;
        case opcode(Operation::LT):
            return x < y ? 1 : 0;
        case opcode(Operation::LE):
            return x <= y ? 1 : 0;
        case opcode(Operation::EQ):
            return x == y ? 1 : 0;
        case opcode(Operation::MIN):
            return y < x ? y : x;
        case opcode(Operation::MAX):
            return y > x ? y : x;
        // The caller asks folds first, so this is reached only if the two lists of operations
        // drift apart. An operation added to one must be added to the other.
        default:
            throw Bug("Unexpected operator");
    }
}

bool folds(int32_t op) {
    switch (op) {
        case opcode(Operation::PLUS):
        case opcode(Operation::MULT):
        case opcode(Operation::BAND):
        case opcode(Operation::BOR):
        case opcode(Operation::BXOR):
        case opcode(Operation::AND):
        case opcode(Operation::LT):
        case opcode(Operation::LE):
        case opcode(Operation::EQ):
        case opcode(Operation::MIN):
        case opcode(Operation::MAX):
            return true;
        default:
            return false;
    }
}

// Operations whose result is 0 or 1.
bool isTruthValued(int32_t op) {
    return op == opcode(Operation::AND) || op == opcode(Operation::LT) ||
           op == opcode(Operation::LE) || op == opcode(Operation::EQ) ||
           op == opcode(Operation::NOT);
}

bool isConstantLoad(int32_t op) {
    return op == opcode(Operation::PUSH) || op == opcode(Operation::LID);
}

// none lets applyOnce go on to the shorter rules, again asks for another round on the changed
// tail, and stop ends the loop, because nothing is left to do or an emission inside the rule has
// already optimised the new tail.
enum class Outcome { none, again, stop };

Outcome threeInstructionRules(Program& program, int32_t a, int32_t b, int32_t c) {
    const int32_t opA = program.getCode(a);
    const int32_t opB = program.getCode(b);
    const int32_t opC = program.getCode(c);

    // push x, push y, op: push (x op y).
    if (opA == opcode(Operation::PUSH) && opB == opcode(Operation::PUSH) && folds(opC)) {
        // The first push is reused for the result and the two later instructions go: push 2, push
        // 3, PLUS leaves push 5.
        program.getCode(a + 1) = fold(opC, operandOf(program, a), operandOf(program, b));
        program.truncate(b);
        return Outcome::again;
    }
    // Two loads of values that do not depend on the accumulator, swapped:
    // load them the other way round. Both are two words long.
    if (isConstantLoad(opA) && isConstantLoad(opB) && opC == opcode(Operation::SWAP)) {
        program.truncate(c);
        // Saved because the words at a are overwritten before those at b are filled: push 4, LID
        // 9, SWAP becomes LID 9, push 4.
        const int32_t operandA = operandOf(program, a);
        program.getCode(a) = opB;
        program.getCode(a + 1) = operandOf(program, b);
        program.getCode(b) = opA;
        program.getCode(b + 1) = operandA;
        return Outcome::again;
    }
    // A truth value negated twice is itself.
    if (isTruthValued(opA) && opB == opcode(Operation::NOT) && opC == opcode(Operation::NOT)) {
        // Only 0 and 1 survive two negations; a 5 would come out as 1. That is why the rule looks
        // at the instruction that made the value.
        program.truncate(b);
        return Outcome::stop;
    }
    return Outcome::none;
}

Outcome twoInstructionRules(Program& program, int32_t x, int32_t y) {
    // Copied first, because truncating at x also drops the position stored for it.
    const QAMO::position_t p = program.getPosition(x);
    const int32_t opY = program.getCode(y);
    if (is(program, x, Operation::PUSH)) {
        const int32_t k = operandOf(program, x);
        switch (opY) {
            case opcode(Operation::LOAD):
                // The operand word stays where it is, so push 12, LOAD becomes LID 12. The next
                // round may resolve that LID to a constant.
                program.getCode(x) = opcode(Operation::LID);
                program.truncate(y);
                return Outcome::again;
            case opcode(Operation::UMINUS):
                program.getCode(x + 1) = wrap(0u - static_cast<uint32_t>(k));
                program.truncate(y);
                return Outcome::again;
            case opcode(Operation::NOT):
                program.getCode(x + 1) = k == 0 ? 1 : 0;
                program.truncate(y);
                return Outcome::again;
            case opcode(Operation::PLUS):
                if (k != 0) return Outcome::none;
                program.truncate(x);
                return Outcome::stop;
            case opcode(Operation::MULT):
                if (k != 1) return Outcome::none;
                program.truncate(x);
                return Outcome::stop;
            case opcode(Operation::ARRAY): {
                const int32_t count = program.getCode(y + 1);
                const int32_t width = program.getCode(y + 2);
                // An index out of range is left for the run-time check.
                if (k < 0 || k >= count) return Outcome::stop;
                program.truncate(x);
                // With count 5 and width 3, push 2, ARRAY becomes push 6, PLUS. If push 100 stands
                // before it in the window, the nested optimise folds all of it to push 106; for
                // index 0 the push and the PLUS vanish.
                program.emit(p, Operation::PUSH,
                             wrap(static_cast<uint32_t>(k) * static_cast<uint32_t>(width)));
                program.emit(p, Operation::PLUS);
                return Outcome::stop;
            }
            case opcode(Operation::COPY):
                program.truncate(y);
                program.emit(p, Operation::PUSH, k);
                return Outcome::stop;
            default:
                return Outcome::none;
        }
    }
    // LOADN 1, STOREN 1 ends here too: the one-instruction rules first shorten them to LOAD and
    // STORE.
    if (is(program, x, Operation::LOAD) && opY == opcode(Operation::STORE)) {
        program.truncate(x);
        program.emit(p, Operation::ASSIGNN, 1);
        return Outcome::stop;
    }
    if (is(program, x, Operation::LOADN) && opY == opcode(Operation::STOREN) &&
        operandOf(program, x) == operandOf(program, y)) {
        // The operand already holds the common width, so only the operation word changes: LOADN 4,
        // STOREN 4 becomes ASSIGNN 4.
        program.getCode(x) = opcode(Operation::ASSIGNN);
        program.truncate(y);
        return Outcome::stop;
    }
    return Outcome::none;
}

Outcome oneInstructionRules(Program& program, int32_t t) {
    const int32_t op = program.getCode(t);
    if (op == opcode(Operation::LID)) {
        const int32_t index = operandOf(program, t);
        VariableTable* table = program.getVariableTable();
        if (index < 0 || static_cast<uint32_t>(index) >= table->size()) return Outcome::none;
        Variable* variable = table->at(static_cast<uint32_t>(index));
        // The value is computed without a state, hence the null pointer below. A variable that
        // depends on the state has to keep its LID.
        if (!variable->isStateIndependent()) return Outcome::none;
        const QAMO::position_t p = program.getPosition(t);
        const int32_t value = variable->evaluate(nullptr);
        program.truncate(t);
        program.emit(p, Operation::PUSH, value);
        return Outcome::stop;
    }
    if (op == opcode(Operation::LOADN) && operandOf(program, t) == 1) {
        // Cutting at t + 1 removes the operand but keeps t in the window, so the next round can
        // combine the shorter instruction with the one before it.
        program.truncate(t + 1);
        program.getCode(t) = opcode(Operation::LOAD);
        return Outcome::again;
    }
    if (op == opcode(Operation::STOREN) && operandOf(program, t) == 1) {
        program.truncate(t + 1);
        program.getCode(t) = opcode(Operation::STORE);
        return Outcome::again;
    }
    return Outcome::none;
}

Outcome applyOnce(Program& program) {
    // The rules receive addresses by value, since they change this window while they run.
    const std::vector<int32_t>& window = program.getWindow();
    const size_t n = window.size();
    if (n >= 3) {
        const Outcome outcome =
            threeInstructionRules(program, window[n - 3], window[n - 2], window[n - 1]);
        if (outcome != Outcome::none) return outcome;
    }
    if (n >= 2) {
        const Outcome outcome = twoInstructionRules(program, window[n - 2], window[n - 1]);
        if (outcome != Outcome::none) return outcome;
    }
    if (n >= 1) return oneInstructionRules(program, window[n - 1]);
    return Outcome::none;
}

}  // namespace

// The loop ends because every rule that answers again has made the code at least one word shorter.
void optimise(Program& program) {
    while (applyOnce(program) == Outcome::again) {
    }
}
