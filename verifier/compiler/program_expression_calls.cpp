// Guards and updates that reach their cells through a call, such as
// fork[right()] with right() returning (id + 1) % N of a process's constant
// id: a run computes the same call at every evaluation, though its result
// never changes. The code is run once here on values that are either known
// (constants, and the slots the call machinery writes and reads back within
// the run) or a read of one cell at evaluation time. When it ends as one of
// the direct shapes (a test of a cell, a constant, a row of writes of
// constants), that shape is kept with the call's result in it.
//
// Nothing is kept that could make an evaluation differ from a run: any
// operation not followed here (jumps, parameters, clock tests, stores of
// unknown values), any error the run would raise (an index out of range, a
// refused write into a slot, a division by zero) and any read of a slot that
// the run did not write first leaves the code to be run. The writes into the
// call machinery's slots (a function's return link and a call site's result
// slots) are not made: every run that reads such a slot writes it first.
// With no jumps a run spends one step per call, far inside its budget.

#include <algorithm>
#include <climits>
#include <string>

#include "verifier/compiler/clock_variable.h"
#include "verifier/compiler/constant_variable.h"
#include "verifier/compiler/program_expression.h"
#include "verifier/compiler/regular_variable.h"
#include "verifier/compiler/static_variable.h"
#include "verifier/compiler/variable.h"

namespace {

// More than any call of a fixed result needs; longer or deeper code, or
// code that writes more call slots, is run.
constexpr uint32_t kInstructionLimit = 256;
constexpr uint32_t kDepthLimit = 32;
constexpr uint32_t kSlotLimit = 16;

// A slot of the call machinery: a return link ("return") or a call site's
// result slot ("return " and the result's name). No model name is "return".
bool isCallSlot(const StaticVariable& cell) {
    const std::string& name = cell.getNameText();
    return name == "return" || name.rfind("return ", 0) == 0;
}

int32_t wrap(uint32_t value) {
    return static_cast<int32_t>(value);
}

}  // namespace

ProgramExpression::Shape ProgramExpression::recogniseThroughCalls() {
    // A known number, or the value of one cell read at evaluation time,
    // possibly compared with a constant and possibly negated. Left without
    // initialisers: the stack below is not filled before use.
    struct Value {
        bool known;
        int32_t number;
        int32_t cell;
        int32_t address;
        Operation comparison;
        int32_t constant;
        int32_t comparedAt;
        bool negated;
    };
    auto knownValue = [](int32_t number) {
        return Value{true, number, -1, 0, Operation::NOP, 0, 0, false};
    };

    const auto size = static_cast<int32_t>(program->size());
    Variable* const* const cells = program->getVariableTable()->data();
    const uint32_t cellCount = program->getVariableTable()->size();
    const uint32_t capacity = program->getStackCapacity();
    auto isCell = [cellCount](const Value& v) {
        return v.known && v.number >= 0 && static_cast<uint32_t>(v.number) < cellCount;
    };
    // The call slots written so far, with their values (the latest last).
    struct Written {
        int32_t cell;
        int32_t value;
    };
    Written written[kSlotLimit];
    uint32_t writtenCount = 0;
    auto writtenValue = [&](int32_t cell, int32_t& value) {
        for (uint32_t k = writtenCount; k-- > 0;) {
            if (written[k].cell != cell) continue;
            value = written[k].value;
            return true;
        }
        return false;
    };

    // The words below the accumulator.
    Value stack[kDepthLimit];
    uint32_t depth = 0;
    auto allKnown = [&](uint32_t from) {
        return std::all_of(stack + from, stack + depth, [](const Value& v) { return v.known; });
    };
    Value a = knownValue(0);
    int32_t fp = -1;
    int32_t pc = start;
    uint32_t stores = 0;
    bool called = false;
    auto fail = [this]() {
        partCount = 0;
        return Shape::Code;
    };

    for (uint32_t executed = 0;; ++executed) {
        if (executed == kInstructionLimit || pc < 0 || pc >= size) return fail();
        const int32_t at = pc;
        const int32_t op = program->getCode(pc++);
        // An operand beyond the code ends the look (the run would fail).
        bool beyond = false;
        auto operand = [&]() {
            if (pc >= size) {
                beyond = true;
                return 0;
            }
            return program->getCode(pc++);
        };
        // The second operand of a binary operation, removed from the stack.
        auto second = [&](Value& x) {
            if (depth == 0) return false;
            x = stack[--depth];
            return true;
        };
        auto pushBelow = [&](const Value& v) {
            if (depth >= capacity || depth == kDepthLimit) return false;
            stack[depth++] = v;
            return true;
        };
        auto push = [&](const Value& v) {
            if (!pushBelow(a)) return false;
            a = v;
            return true;
        };
        // A read of a cell: a constant's value, a call slot this run wrote,
        // or the cell itself at evaluation time.
        auto read = [&](int32_t cell, Value& v) {
            if (cell < 0 || static_cast<uint32_t>(cell) >= cellCount) return false;
            Variable* variable = cells[cell];
            if (auto* constant = dynamic_cast<ConstantVariable*>(variable)) {
                v = knownValue(constant->getValue());
                return true;
            }
            if (dynamic_cast<StaticVariable*>(variable) != nullptr) {
                int32_t value = 0;
                if (!writtenValue(cell, value)) return false;
                v = knownValue(value);
                return true;
            }
            v = Value{false, 0, cell, at, Operation::NOP, 0, 0, false};
            return true;
        };

        switch (static_cast<Operation>(op)) {
            case Operation::PUSH: {
                const int32_t number = operand();
                if (beyond || !push(knownValue(number))) return fail();
                break;
            }
            case Operation::LID: {
                const int32_t cell = operand();
                Value v;
                if (beyond || !read(cell, v) || !push(v)) return fail();
                break;
            }
            case Operation::LOAD: {
                Value v;
                if (!a.known || !read(a.number, v)) return fail();
                a = v;
                break;
            }
            case Operation::POP:
                // A read the run makes and drops could still fail there.
                if (depth == 0 || !a.known) return fail();
                a = stack[--depth];
                break;
            case Operation::NOP:
                break;
            case Operation::NOT:
                if (a.known) {
                    a.number = a.number == 0 ? 1 : 0;
                } else {
                    if (a.negated) return fail();
                    a.negated = true;
                }
                break;
            case Operation::UMINUS:
                if (!a.known) return fail();
                a.number = wrap(0u - static_cast<uint32_t>(a.number));
                break;
            case Operation::PLUS:
            case Operation::MULT:
            case Operation::DIV:
            case Operation::MOD:
            case Operation::MIN:
            case Operation::MAX: {
                Value x;
                if (!second(x) || !x.known || !a.known) return fail();
                const int32_t left = x.number;
                const int32_t right = a.number;
                const auto operation = static_cast<Operation>(op);
                if ((operation == Operation::DIV || operation == Operation::MOD) && right == 0) {
                    return fail();
                }
                switch (operation) {
                    case Operation::PLUS:
                        a.number = wrap(static_cast<uint32_t>(left) + static_cast<uint32_t>(right));
                        break;
                    case Operation::MULT:
                        a.number = wrap(static_cast<uint32_t>(left) * static_cast<uint32_t>(right));
                        break;
                    case Operation::DIV:
                        a.number = (left == INT_MIN && right == -1) ? INT_MIN : left / right;
                        break;
                    case Operation::MOD:
                        a.number = (left == INT_MIN && right == -1) ? 0 : left % right;
                        break;
                    case Operation::MIN:
                        a.number = right < left ? right : left;
                        break;
                    default:
                        a.number = right > left ? right : left;
                        break;
                }
                break;
            }
            case Operation::EQ:
            case Operation::LT:
            case Operation::LE: {
                Value x;
                if (!second(x) || !a.known) return fail();
                const auto operation = static_cast<Operation>(op);
                if (x.known) {
                    const int32_t left = x.number;
                    const int32_t right = a.number;
                    const bool holds = operation == Operation::EQ   ? left == right
                                       : operation == Operation::LT ? left < right
                                                                    : left <= right;
                    a = knownValue(holds ? 1 : 0);
                    break;
                }
                if (x.negated || x.comparison != Operation::NOP) return fail();
                x.comparison = operation;
                x.constant = a.number;
                x.comparedAt = at;
                a = x;
                break;
            }
            case Operation::ARRAY: {
                const int32_t count = operand();
                const int32_t width = operand();
                Value base;
                if (beyond || !second(base) || !base.known || !a.known) return fail();
                if (a.number < 0 || a.number >= count) return fail();
                a.number = wrap(static_cast<uint32_t>(base.number) +
                                static_cast<uint32_t>(a.number) * static_cast<uint32_t>(width));
                break;
            }
            case Operation::STORE: {
                Value target;
                if (!second(target) || !isCell(target) || !a.known) return fail();
                Variable* variable = cells[target.number];
                if (auto* slot = dynamic_cast<StaticVariable*>(variable)) {
                    if (!isCallSlot(*slot) || a.number < slot->getLower() ||
                        a.number > slot->getUpper()) {
                        return fail();
                    }
                    if (writtenCount == kSlotLimit) return fail();
                    written[writtenCount++] = {target.number, a.number};
                } else if (dynamic_cast<RegularVariable*>(variable) != nullptr ||
                           dynamic_cast<ClockVariable*>(variable) != nullptr) {
                    if (stores == kMaxParts) return fail();
                    Part& part = parts[stores++];
                    part = Part{};
                    part.operation = Operation::STORE;
                    part.address = at;
                    part.left = {Read::Cell, target.number, target.number, at, nullptr};
                    part.right = {Read::Constant, a.number, -1, at, nullptr};
                    markDirectStore(part, variable);
                } else {
                    return fail();
                }
                a = target;
                break;
            }
            case Operation::CALL: {
                Value entry;
                if (!a.known || !read(a.number, entry) || !entry.known) return fail();
                if (!pushBelow(knownValue(pc))) return fail();
                a = knownValue(fp);
                fp = static_cast<int32_t>(depth);
                pc = entry.number;
                called = true;
                break;
            }
            case Operation::RETURN: {
                if (fp < 2 || fp > static_cast<int32_t>(depth) || !pushBelow(a)) return fail();
                const auto frame = static_cast<uint32_t>(fp);
                const Value link = stack[frame - 1];
                const Value outer = stack[frame];
                if (!link.known || !outer.known || !allKnown(frame - 1)) return fail();
                pc = link.number;
                a = stack[frame - 2];
                depth = frame - 2;
                fp = outer.number;
                break;
            }
            case Operation::HALT: {
                // Only what the direct shapes give: a run of code that calls
                // nothing has been looked at already.
                if (!called || depth == 0 || depth >= capacity || !allKnown(0)) return fail();
                if (stores > 0) {
                    // The last write's target is the result, as in a row of
                    // writes.
                    if (!a.known || a.number != parts[stores - 1].left.cell) return fail();
                    partCount = stores;
                    const bool direct = std::all_of(parts, parts + stores,
                                                    [](const Part& p) { return p.directStore; });
                    return direct ? Shape::DirectStores : Shape::Stores;
                }
                if (a.known) {
                    parts[0] = Part{};
                    parts[0].right.index = a.number;
                    partCount = 0;
                    return Shape::Constant;
                }
                Part& part = parts[0];
                part = Part{};
                part.address = a.address;
                part.left = cellOperand(a.cell, a.address);
                part.operation = a.comparison;
                if (a.comparison != Operation::NOP) {
                    part.right = {Read::Constant, a.constant, -1, a.comparedAt, nullptr};
                }
                part.negated = a.negated;
                part.kind = kindOf(part);
                partCount = 1;
                return Shape::Test;
            }
            default:
                return fail();
        }
    }
}
