/*
 * Stores byte code as it is emitted, with a source position for every word and a window of
 * instruction addresses that the optimiser may still rewrite. All emissions go through append,
 * which ends in optimise; that may truncate the code and emit again. Clearing the window protects
 * everything emitted so far from later rewriting. The run-time stack is sized during emission from
 * an estimate of its depth.
 */
#include "verifier/compiler/program.h"

#include <algorithm>
#include <new>

#include "base/room_for_more.h"
#include "verifier/compiler/optimiser_switch.h"
#include "verifier/compiler/peephole_optimiser.h"
#include "verifier/model/bound_value_check.h"
#include "verifier/model/bug.h"

Program::Program(VariableTable* table)
    : variableTable(table), stack(new int32_t[kInitialStackCapacity]) {}

Program::~Program() = default;

void Program::emit(QAMO::position_t position, Operation operation) {
    append(position, operation, nullptr, 0);
}

void Program::emit(QAMO::position_t position, Operation operation, int32_t operand) {
    append(position, operation, &operand, 1);
}

void Program::emit(QAMO::position_t position, Operation operation, int32_t first, int32_t second) {
    const int32_t operands[2] = {first, second};
    append(position, operation, operands, 2);
}

void Program::append(QAMO::position_t position, Operation operation, const int32_t* operands,
                     uint32_t count) {
    const int32_t op = opcode(operation);
    // Checked before anything changes; the optimiser finds operands by these fixed counts.
    if (operandCount(op) != count) throw Bug("Wrong number of operands");

    // Room for the whole instruction first: a failed allocation leaves the
    // program as it was.
    base::roomForMore(code, 1 + count);
    base::roomForMore(positions, 1 + count);
    base::roomForMore(window, 1);

    // The code's size before the operation word is appended is the instruction's address.
    window.push_back(static_cast<int32_t>(code.size()));
    positions.push_back(position);
    code.push_back(op);
    for (uint32_t i = 0; i < count; ++i) {
        positions.push_back(position);
        code.push_back(operands[i]);
    }

    // The deepest any run can go: every push counts, over the whole
    // program (COPY pushes too, so it counts as well).
    switch (operation) {
        // Truncation does not lower the estimate: push 2, push 3, PLUS counts 2 even when folded
        // to one push.
        case Operation::PUSH:
        case Operation::LID:
        case Operation::CALL:
        case Operation::COPY:
            depthEstimate += 1;
            break;
        case Operation::LOADN:
            if (operands[0] > 0) depthEstimate += static_cast<uint32_t>(operands[0]);
            break;
        default:
            break;
    }
    if (depthEstimate > stackCapacity) {
        // No run is in progress while code is emitted, so nothing is copied.
        const uint64_t wanted = std::min<uint64_t>(uint64_t{depthEstimate} * 2, UINT32_MAX);
        stack.reset(new int32_t[wanted]);
        stackCapacity = static_cast<uint32_t>(wanted);
    }

    // Cleared before optimise runs, so code before the HALT is never merged with code after it.
    if (operation == Operation::HALT) window.clear();
    if (!disableOptimiser()) optimise(*this);
}

// The address returned stays valid as a jump target, because later rewriting can only cut code
// emitted after it.
int32_t Program::label() {
    window.clear();
    return static_cast<int32_t>(code.size());
}

// Each NOP is one word and matches no rule, so with 20 words of code and a count of 3 this returns
// 20 and the code ends at 23.
int32_t Program::reserve(QAMO::position_t position, uint32_t count) {
    window.clear();
    for (uint32_t i = 0; i < count; ++i) emit(position, Operation::NOP);
    window.clear();
    return static_cast<int32_t>(code.size() - count);
}

// Keeps the words below address. An instruction that starts below it stays in the window even if
// its operands are cut, which the optimiser uses to shorten LOADN 1 to LOAD.
void Program::truncate(int32_t address) {
    const uint32_t words = static_cast<uint32_t>(std::max(address, 0));
    if (words < code.size()) {
        code.resize(words);
        positions.resize(words);
    }
    window.erase(std::lower_bound(window.begin(), window.end(), address), window.end());
#ifdef TESSEL_CHECK_BOUND_VALUES
    // Otherwise new code at the same address would be checked against the old values.
    notedBounds.erase(notedBounds.lower_bound(address), notedBounds.end());
#endif
}

void Program::rollBack(const Mark& mark) noexcept {
    truncate(static_cast<int32_t>(mark.size));
    window.clear();
    depthEstimate = mark.depthEstimate;
    if (stackCapacity > mark.stackCapacity) {
        // Shrinking is optional: if the allocation fails, the larger stack stays in use and
        // nothing is thrown.
        if (auto* smaller = new (std::nothrow) int32_t[mark.stackCapacity]) {
            stack.reset(smaller);
            stackCapacity = mark.stackCapacity;
        }
    }
}

#ifdef TESSEL_CHECK_BOUND_VALUES
void Program::noteBoundValues(int32_t address, std::shared_ptr<const ValueSet> values, bool negated,
                              QAMO::position_t position) {
    notedBounds.insert_or_assign(address, NotedBound{std::move(values), negated, position});
}

void Program::checkBound(int32_t address, int32_t bound) const {
    const auto noted = notedBounds.find(address);
    if (noted == notedBounds.end()) return;
    bound_values::check(bound, *noted->second.values, noted->second.negated,
                        noted->second.position);
}
#endif

int32_t Program::getStackWord(int32_t index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= stackCapacity) {
        throw Bug("Stack index out of range");
    }
    return stack[static_cast<uint32_t>(index)];
}
