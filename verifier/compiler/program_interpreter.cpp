// The interpreter of the byte code: one dense switch over the operations,
// registers in locals, the top of the stack in the accumulator.

#include <climits>
#include <string>

#include "verifier/compiler/evaluation_limits.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/variable.h"
#include "verifier/model/bug.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/clock_constant_limit.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/evaluation_step_account.h"
#include "verifier/model/public_state.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"

namespace {

// Raised for faults of the evaluated expression, which carry a source position. Broken byte code,
// such as an underflow or a bad opcode, throws Bug instead.
[[noreturn]] void raise(const char* message, QAMO::position_t position) {
    throw CannotEvaluateExpression(message, position);
}

// The text is built once and kept in a static string, so the returned pointer stays valid after
// the call and while the error is being thrown.
const char* stepLimitMessage() {
    static const std::string message =
        "Evaluation takes more than " + std::to_string(kEvaluationStepLimit) +
        " loop iterations and calls";
    return message.c_str();
}

// Sums, products and shifts are computed unsigned and brought back here, because signed overflow
// is undefined in C++. INT_MAX + 1 thus becomes INT_MIN.
int32_t wrap(uint32_t value) {
    return static_cast<int32_t>(value);
}

}  // namespace

// Answers 1 when some valuation in the zone can meet x_i - x_j < c (strict) or <= c, and 0 when
// the zone rules it out. A zone that meets it only in part therefore gives 1.
int32_t Program::testClockConstraint(PublicState* state, int32_t i, int32_t j, int32_t c,
                                     bool strict, QAMO::position_t position) {
    SymbolicState* symbolic = state == nullptr ? nullptr : state->getSymbolicState();
    // Without a symbolic state the dimension comes from the clock table, so the constant is
    // checked even when there is no zone to test.
    const uint32_t n = symbolic == nullptr ? ClockInfo::size() : region::dimension(symbolic->zone);
    if (!clockConstantFits(c, n)) {
        throw CannotEvaluateExpression("Clock constant is out of range", position);
    }
    // With no zone to contradict it, the constraint counts as satisfiable. The clock indices are
    // not checked on this path.
    if (symbolic == nullptr) return 1;
    if (i < 0 || static_cast<uint32_t>(i) >= n || j < 0 || static_cast<uint32_t>(j) >= n) {
        throw CannotEvaluateExpression("Index out of range", position);
    }
    const dbm_bound_t* zone = region::matrix(symbolic->zone);
    // A bound is held as twice the constant, plus one when it is not strict, so a smaller number
    // is a tighter bound. For c = 5, "< 5" is 10 and "<= 5" is 11. The complement of "<= 5" is "<
    // -5", which is -10 = 1 - 11.
    const int32_t bound = strict ? 2 * c : 2 * c + 1;
    // The zone's own bound on x_i - x_j is at least as tight, so all of the zone meets the
    // constraint.
    if (zone[static_cast<uint32_t>(i) * n + static_cast<uint32_t>(j)] <= bound) return 1;
    // 1 - bound encodes the complement x_j - x_i (<' ) -c.
    if (zone[static_cast<uint32_t>(j) * n + static_cast<uint32_t>(i)] <= 1 - bound) return 0;
    // Neither the constraint nor its complement covers the zone: it is cut by the constraint, and
    // part of it remains.
    return 1;
}

// Runs the code from word `start` until HALT and answers the index in the program's stack where
// the top word was left. PUSH 7 then HALT saves the initial accumulator 0 in word 0, writes 7 to
// word 1 and answers 1. The stack buffer belongs to the program, so the result must be read before
// another run overwrites it.
int32_t Program::run(PublicState* state, int32_t start) {
    const int32_t* const words = code.data();
    const uint32_t codeSize = static_cast<uint32_t>(code.size());
    Variable* const* const cells = variableTable->data();
    const uint32_t cellCount = variableTable->size();
    int32_t* const stk = stack.get();
    const uint32_t capacity = stackCapacity;

    uint32_t pc = static_cast<uint32_t>(start);
    uint32_t at = pc;  // address of the instruction being executed
    int32_t a = 0;     // accumulator: the top of the stack
    uint32_t sp = 0;   // words stored below the accumulator
    // -1 also makes RETURN refuse to run outside a call, since it demands a frame pointer of at
    // least 2.
    int32_t fp = -1;   // frame pointer; none before the first call

    // The helpers are forced inline: each takes the machine's registers by
    // reference, and one left out of line (as the link-time optimiser of the
    // whole server chose for some, once its budget for the program's growth
    // was spent) keeps every register it names in memory for the whole run,
    // a store and a load for each instruction.
    auto fail = [&](const char* message) __attribute__((always_inline)) {
        raise(message, positions[at]);
    };
    // Every loop iteration and call spends a step: a run that never ends
    // (while (true) {}) is stopped. Within an open account, the run has at
    // most what the account has left, and is charged what it took.
    EvaluationStepAccount* const account = EvaluationStepAccount::current();
    // The smaller of the limit for one run and what the account still has. With 30 steps available
    // and 18 left at the end, the run is charged 12.
    const uint64_t granted = account == nullptr || account->available() >= kEvaluationStepLimit
                                 ? kEvaluationStepLimit
                                 : account->available();
    uint64_t steps = granted;
    auto step = [&]() __attribute__((always_inline)) {
        // Tested before the decrement, so exactly `granted` steps succeed, the next one raises,
        // and the unsigned counter never wraps below zero.
        if (steps == 0) {
            // A grant below the limit can only have come from an open account, so `account` is not
            // null here, and it is the account that ran out.
            if (granted < kEvaluationStepLimit) account->exhaust();
            raise(stepLimitMessage(), positions[at]);
        }
        --steps;
    };
    auto cell = [&](int32_t index) __attribute__((always_inline)) -> Variable* {
        // The cast turns a negative index into a huge unsigned one, so a single comparison rejects
        // both ends of the range.
        if (static_cast<uint32_t>(index) >= cellCount) throw Bug("Variable index out of range");
        return cells[index];
    };
    // Spills the old accumulator into memory and makes the new value the top. The value is taken
    // by copy, so push(a) duplicates the top.
    auto push = [&](int32_t value) __attribute__((always_inline)) {
        if (sp >= capacity) fail("Stack overflow");
        stk[sp++] = a;
        a = value;
    };
    // Stores a word under the accumulator, which keeps its value. LOADN and CALL use it while they
    // still need `a`.
    auto pushBelow = [&](int32_t value) __attribute__((always_inline)) {
        if (sp >= capacity) fail("Stack overflow");
        stk[sp++] = value;
    };
    auto need = [&](uint32_t words) __attribute__((always_inline)) {
        if (sp < words) throw Bug("Stack underflow");
    };
    // Removes S1 and answers it.
    auto popSecond = [&]() __attribute__((always_inline)) -> int32_t {
        // S1 is the left operand of the binary operations and the accumulator the right one: x /
        // a, x < a.
        need(1);
        return stk[--sp];
    };
    auto operand = [&]() __attribute__((always_inline)) -> int32_t { return words[pc++]; };

    try {
        for (;;) {
            // `at` is set before anything can throw: a throw ahead of it would
            // reach the handler below, which reads `at`, with the previous
            // instruction's address, and keep that alive across the loop's
            // head as a second copy, reloaded after every instruction.
            at = pc;
            if (pc >= codeSize) throw Bug("Program counter out of range");
            const int32_t op = words[pc++];
            switch (op) {
                case opcode(Operation::PUSH):
                    push(operand());
                    break;
                case opcode(Operation::LOAD):
                    a = cell(a)->evaluate(state);
                    break;
                // Replaces the base index in the accumulator by the n values stored from there.
                // They are pushed in order, and the last is then taken back into `a`. With n = 0
                // nothing is pushed, and the base simply gives way to the word below it.
                case opcode(Operation::LOADN): {
                    const int32_t n = operand();
                    const int32_t base = a;
                    for (int32_t i = 0; i < n; ++i) {
                        pushBelow(cell(wrap(static_cast<uint32_t>(base) + i))->evaluate(state));
                    }
                    need(1);
                    a = stk[--sp];
                    break;
                }
                case opcode(Operation::LID): {
                    const int32_t index = operand();
                    push(cell(index)->evaluate(state));
                    break;
                }
                case opcode(Operation::PLUS): {
                    const int32_t x = popSecond();
                    a = wrap(static_cast<uint32_t>(x) + static_cast<uint32_t>(a));
                    break;
                }
                case opcode(Operation::MULT): {
                    const int32_t x = popSecond();
                    a = wrap(static_cast<uint32_t>(x) * static_cast<uint32_t>(a));
                    break;
                }
                case opcode(Operation::DIV): {
                    const int32_t x = popSecond();
                    if (a == 0) fail("Division by zero");
                    // INT_MIN / -1 does not fit in 32 bits and is undefined in C++, so it gets the
                    // wrapped quotient here. Other quotients truncate towards zero: -7 / 2 is -3.
                    a = (x == INT_MIN && a == -1) ? INT_MIN : x / a;
                    break;
                }
                case opcode(Operation::MOD): {
                    const int32_t x = popSecond();
                    if (a == 0) fail("Division by zero");
                    // Matches the wrapped quotient of DIV: INT_MIN * -1 wraps to INT_MIN, which
                    // leaves 0. Otherwise the remainder takes the sign of the left operand, so -7
                    // % 2 is -1.
                    a = (x == INT_MIN && a == -1) ? 0 : x % a;
                    break;
                }
                case opcode(Operation::BAND): {
                    const int32_t x = popSecond();
                    a = x & a;
                    break;
                }
                case opcode(Operation::BOR): {
                    const int32_t x = popSecond();
                    a = x | a;
                    break;
                }
                case opcode(Operation::BXOR): {
                    const int32_t x = popSecond();
                    a = x ^ a;
                    break;
                }
                case opcode(Operation::BLSH): {
                    const int32_t x = popSecond();
                    if (a < 0) fail("Left shift count is negative");
                    // Only the low five bits of the count are used, as a shift by 32 or more is
                    // undefined in C++: a count of 33 shifts by 1.
                    a = wrap(static_cast<uint32_t>(x) << (a & 31));
                    break;
                }
                case opcode(Operation::BRSH): {
                    const int32_t x = popSecond();
                    if (a < 0) fail("Right shift count is negative");
                    // The operand stays signed, so the shift copies the sign bit: -8 >> 1 is -4.
                    a = x >> (a & 31);
                    break;
                }
                case opcode(Operation::AND): {
                    const int32_t x = popSecond();
                    // Both operands have been computed by now. Skipping the right one is possible
                    // only with jumps in the code.
                    a = (x != 0 && a != 0) ? 1 : 0;
                    break;
                }
                case opcode(Operation::LT): {
                    const int32_t x = popSecond();
                    a = x < a ? 1 : 0;
                    break;
                }
                case opcode(Operation::LE): {
                    const int32_t x = popSecond();
                    a = x <= a ? 1 : 0;
                    break;
                }
                case opcode(Operation::EQ): {
                    const int32_t x = popSecond();
                    a = x == a ? 1 : 0;
                    break;
                }
                case opcode(Operation::MIN): {
                    const int32_t x = popSecond();
                    a = a < x ? a : x;
                    break;
                }
                case opcode(Operation::MAX): {
                    const int32_t x = popSecond();
                    a = a > x ? a : x;
                    break;
                }
                case opcode(Operation::STORE): {
                    const int32_t target = popSecond();
                    if (!cell(target)->setValue(state, a)) fail("Assignment is out of range");
                    // An assignment leaves its target's index, not the value, so the code after it
                    // can load from or store to the same cell again.
                    a = target;
                    break;
                }
                case opcode(Operation::STOREN): {
                    const int32_t n = operand();
                    // Nothing lies above the target when n is 0, so the target already is the
                    // accumulator and the stack is left as it is.
                    if (n <= 0) break;
                    // The words below the accumulator are the target and the first n - 1 values;
                    // the last value is in `a`. For n = 3 the stack holds target, v0, v1, and `a`
                    // is v2.
                    need(static_cast<uint32_t>(n));
                    const uint32_t base = sp - static_cast<uint32_t>(n);
                    const int32_t target = stk[base];
                    for (int32_t i = 0; i < n; ++i) {
                        const int32_t value =
                            i + 1 < n ? stk[base + 1 + static_cast<uint32_t>(i)] : a;
                        Variable* destination = cell(wrap(static_cast<uint32_t>(target) + i));
                        if (!destination->setValue(state, value))
                            fail("Assignment is out of range");
                    }
                    sp = base;
                    a = target;
                    break;
                }
                // Copies n cells from the index in `a` to the target in S1, lowest first. Each
                // cell is written before the next is read, so an error part way leaves the earlier
                // writes done.
                case opcode(Operation::ASSIGNN): {
                    const int32_t n = operand();
                    const int32_t target = popSecond();
                    for (int32_t i = 0; i < n; ++i) {
                        const int32_t value =
                            cell(wrap(static_cast<uint32_t>(a) + i))->evaluate(state);
                        Variable* destination = cell(wrap(static_cast<uint32_t>(target) + i));
                        if (!destination->setValue(state, value))
                            fail("Assignment is out of range");
                    }
                    a = target;
                    break;
                }
                case opcode(Operation::INCREMENT): {
                    const int32_t target = popSecond();
                    if (!cell(target)->increment(state, a)) fail("Assignment is out of range");
                    a = target;
                    break;
                }
                case opcode(Operation::COMPAREN): {
                    const int32_t n = operand();
                    const int32_t other = popSecond();
                    int32_t equal = 1;
                    // Stops at the first difference, so later cells are not evaluated and cannot
                    // raise an error. An empty range compares equal.
                    for (int32_t i = 0; i < n; ++i) {
                        const int32_t left =
                            cell(wrap(static_cast<uint32_t>(a) + i))->evaluate(state);
                        const int32_t right =
                            cell(wrap(static_cast<uint32_t>(other) + i))->evaluate(state);
                        if (left != right) {
                            equal = 0;
                            break;
                        }
                    }
                    a = equal;
                    break;
                }
                case opcode(Operation::UMINUS):
                    // Unsigned negation keeps INT_MIN as it is, where the signed one would
                    // overflow.
                    a = wrap(0u - static_cast<uint32_t>(a));
                    break;
                case opcode(Operation::NOT):
                    a = a == 0 ? 1 : 0;
                    break;
                case opcode(Operation::COPY):
                    push(a);
                    break;
                case opcode(Operation::POP):
                    need(1);
                    a = stk[--sp];
                    break;
                case opcode(Operation::SWAP): {
                    need(1);
                    const int32_t x = stk[sp - 1];
                    stk[sp - 1] = a;
                    a = x;
                    break;
                }
                case opcode(Operation::CEXPR): {
                    const bool strict = operand() != 0;
                    // The code pushes clock i, then clock j, then the constant, which is in the
                    // accumulator. The result replaces all three.
                    need(2);
                    const int32_t j = stk[sp - 1];
                    const int32_t i = stk[sp - 2];
                    sp -= 2;
#ifdef TESSEL_CHECK_BOUND_VALUES
                    if (state != nullptr) checkBound(static_cast<int32_t>(at), a);
#endif
                    a = testClockConstraint(state, i, j, a, strict, positions[at]);
                    break;
                }
                case opcode(Operation::ARRAY): {
                    // The count must be read before the width: each operand() call moves the
                    // program counter, so the order of these lines is the order of the words in
                    // the code.
                    const int32_t count = operand();
                    const int32_t width = operand();
                    const int32_t base = popSecond();
                    if (a < 0 || a >= count) fail("Index out of range");
                    // The width is the number of cells in one element. With base 10, width 3 and
                    // index 2 the element starts at cell 16.
                    a = wrap(static_cast<uint32_t>(base) +
                             static_cast<uint32_t>(a) * static_cast<uint32_t>(width));
                    break;
                }
                case opcode(Operation::JMP):
                    pc = static_cast<uint32_t>(words[pc]);
                    // Only a jump to itself or backwards costs a step. Forward jumps alone cannot
                    // loop, since they run out of code.
                    if (pc <= at) step();
                    break;
                case opcode(Operation::JMPZ): {
                    const int32_t target = operand();
                    const int32_t condition = a;
                    need(1);
                    // The condition is consumed on both paths, so the stack has the same depth
                    // whether or not the jump is taken.
                    a = stk[--sp];
                    if (condition == 0) {
                        pc = static_cast<uint32_t>(target);
                        if (pc <= at) step();
                    }
                    break;
                }
                case opcode(Operation::HALT):
                    // `sp` may equal the capacity after a full push, and the accumulator needs one
                    // more word to be written out.
                    if (sp >= capacity) fail("Stack overflow");
                    stk[sp] = a;
                    if (account != nullptr) account->charge(granted - steps);
                    return static_cast<int32_t>(sp);
                // The frame pointer names the word just above the return address, where the
                // callee's first push spills the caller's frame pointer from `a`. With sp 4, a
                // following address of 20 and no outer frame, word 4 gets 20, `sp` and `fp` become
                // 5 and `a` becomes -1.
                case opcode(Operation::CALL): {
                    step();
                    const int32_t function = a;
                    pushBelow(static_cast<int32_t>(pc));
                    a = fp;
                    fp = static_cast<int32_t>(sp);
                    // The function's cell holds the address of its first instruction. `at` still
                    // names the CALL, so an error in this read is reported there.
                    pc = static_cast<uint32_t>(cell(function)->evaluate(state));
                    break;
                }
                case opcode(Operation::RETURN): {
                    if (sp >= capacity) fail("Stack overflow");
                    // Writes out the accumulator first: if the callee's stack is empty at this
                    // point, the saved frame pointer is still in `a` and word `fp` has not been
                    // filled.
                    stk[sp] = a;
                    if (fp < 2 || static_cast<uint32_t>(fp) > sp)
                        throw Bug("Return without a call");
                    const uint32_t frame = static_cast<uint32_t>(fp);
                    // Undoes CALL. In its example, word 4 gives the address 20, word 3 returns to
                    // the accumulator, `sp` becomes 3 and word 5 restores -1. What the callee left
                    // on the stack is dropped, so results have to travel through cells.
                    pc = static_cast<uint32_t>(stk[frame - 1]);
                    a = stk[frame - 2];
                    sp = frame - 2;
                    fp = stk[frame];
                    break;
                }
                case opcode(Operation::NOP):
                    break;
                default:
                    throw Bug("Unsupported operation");
            }
        }
    } catch (const CannotEvaluateExpression& error) {
        // A failed run pays for its steps too, as HALT, the other place that charges, was not
        // reached.
        if (account != nullptr) account->charge(granted - steps);
        // Cells do not know where they are used: their errors get the
        // position of the instruction that reached them.
        if (!error.getPosition().isDefault()) throw;
        // `at` is still the failing instruction, because it changes only at the head of the loop.
        throw CannotEvaluateExpression(error.what(), positions[at]);
    }
}
