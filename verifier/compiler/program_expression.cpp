/*
 * Evaluates guards and updates stored as stack-machine byte code, computing the short common forms
 * straight from the state and running the code for the rest. On first use the words from the entry
 * address are matched against the known forms, and the outcome is kept: a shape that picks the
 * path, and up to six parts with their operands and the addresses errors are placed at. Later
 * calls only look at that shape, so the words must not change once it is settled. A test can be
 * computed in two ways, through the cells for any state or from the storage of a symbolic state,
 * and both must agree. Evaluation also writes to the object, because the matrix offsets of clock
 * tests follow the dimension of the zone last seen.
 */
#include "verifier/compiler/program_expression.h"

#include <utility>

#include "verifier/compiler/clock_variable.h"
#include "verifier/compiler/constant_variable.h"
#include "verifier/compiler/location_variable.h"
#include "verifier/compiler/regular_variable.h"
#include "verifier/compiler/variable.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/clock_constant_limit.h"
#include "verifier/model/refused_assignment.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"

namespace {

// Every word accepted here must have its own meaning in compare and in kindOf, whose default
// branches stand for LE; a further comparison added only here would be computed as LE.
bool isComparison(int32_t word) {
    return word == opcode(Operation::EQ) || word == opcode(Operation::LT) ||
           word == opcode(Operation::LE);
}

// Expects one of the three operations isComparison accepts; a value without a comparison (NOP)
// must be kept away by the caller, since the default branch would compare it.
int32_t compare(Operation operation, int32_t x, int32_t y) {
    switch (operation) {
        case Operation::EQ:
            return x == y ? 1 : 0;
        case Operation::LT:
            return x < y ? 1 : 0;
        default:
            return x <= y ? 1 : 0;
    }
}

// Called while an error is handled, as a run would: an error that has no
// position of its own gets the position of the instruction that reached it.
[[noreturn]] void placed(const CannotEvaluateExpression& error, QAMO::position_t position) {
    // The bare throw passes on the very exception being handled, type included, so this may only
    // be called from inside a catch block; without an active exception it would terminate the
    // program.
    if (!error.getPosition().isDefault()) throw;
    throw CannotEvaluateExpression(error.what(), position);
}

}  // namespace

// Reads the code and not the shape, so the answer is the same before and after recognition. The
// size test comes first because getCode throws on an address past the end.
bool ProgramExpression::isStateIndependent() const {
    return start + 2 < static_cast<int32_t>(program->size()) &&
           program->getCode(start) == opcode(Operation::PUSH) &&
           program->getCode(start + 2) == opcode(Operation::HALT);
}

// Settling here also fixes tellsRefused, just as a first evaluation would.
bool ProgramExpression::isComputedDirectly() {
    if (shape == Shape::Unknown) settle(recognise());
    return shape != Shape::Code;
}

// Sorts a cell by its dynamic type into the storage a symbolic state can be read from. The cell
// index is kept in every case, because the general path still asks the cell as a run does. A
// constant cell holding 5 becomes a Constant operand with index 5, so a comparison with it can
// take the same direct form as one with a pushed 5.
ProgramExpression::Operand ProgramExpression::cellOperand(int32_t cell, int32_t address) const {
    Variable* variable = program->getVariableTable()->data()[cell];
    if (auto* regular = dynamic_cast<RegularVariable*>(variable)) {
        return {Read::StateVariable, regular->getStateIndex(), cell, address, nullptr};
    }
    if (auto* location = dynamic_cast<LocationVariable*>(variable)) {
        return {Read::Location, location->getProcess(), cell, address, location->getLocation()};
    }
    if (auto* constant = dynamic_cast<ConstantVariable*>(variable)) {
        return {Read::Constant, constant->getValue(), cell, address, nullptr};
    }
    return {Read::Cell, cell, cell, address, nullptr};
}

// Part k is reset before anything matches, so a failed attempt leaves it overwritten; callers may
// only try a part they do not need yet. For LID v; PUSH 5; LT; NOT at address 10, the operands and
// LT end before 15, NOT is the word at 15, and the result is 16.
int32_t ProgramExpression::readTest(int32_t at, uint32_t k) {
    if (k >= kMaxParts) return -1;
    const auto size = static_cast<int32_t>(program->size());
    // Gives -1 past the end of the code, so the patterns below can look ahead without checking the
    // size each time.
    auto word = [this, size](int32_t address) {
        return address < size ? program->getCode(address) : -1;
    };
    const uint32_t cells = program->getVariableTable()->size();
    auto isCell = [cells](int32_t index) {
        return index >= 0 && static_cast<uint32_t>(index) < cells;
    };
    const int32_t push = opcode(Operation::PUSH);
    const int32_t lid = opcode(Operation::LID);
    Part& part = parts[k];
    part = Part{};
    // The index check keeps cellOperand from reading outside the variable table when the word
    // after LID is no valid cell.
    if (word(at) == lid && isCell(word(at + 1))) {
        part.address = at;
        part.left = cellOperand(word(at + 1), at);
        part.operation = Operation::NOP;
        int32_t next = at + 2;
        // A second operand is taken only when a comparison follows it. In LID a; LID b; AND the
        // first test therefore ends after a, and readTerm finds b as the second test of a pair.
        if (word(next) == push && isComparison(word(next + 2))) {
            part.right = {Read::Constant, word(next + 1), -1, next, nullptr};
            part.operation = static_cast<Operation>(word(next + 2));
            next += 3;
        } else if (word(next) == lid && isCell(word(next + 1)) && isComparison(word(next + 2))) {
            part.right = cellOperand(word(next + 1), next);
            part.operation = static_cast<Operation>(word(next + 2));
            next += 3;
        }
        // NOT may follow a comparison or a value alone; either way it is folded into the part and
        // turns 0 into 1 and anything else into 0.
        if (word(next) == opcode(Operation::NOT)) {
            part.negated = true;
            ++next;
        }
        return next;
    }
    // The three pushes take two words each, so CEXPR stands at offset 6 with its strict flag at 7,
    // and the next instruction starts at offset 8. The address kept is that of CEXPR, where a run
    // would report a failure.
    if (word(at) == push && word(at + 2) == push && word(at + 4) == push &&
        word(at + 6) == opcode(Operation::CEXPR)) {
        part.operation = Operation::CEXPR;
        part.strict = word(at + 7) != 0;
        part.address = at + 6;
        part.left = {Read::Constant, word(at + 1), -1, at, nullptr};
        part.right = {Read::Constant, word(at + 3), -1, at + 2, nullptr};
        part.clockConstant = word(at + 5);
        return at + 8;
    }
    return -1;
}

// Advances k by the parts used, one or two, and leaves it alone when the first test fails to
// match. The second test is read on trial: without an AND after it, part k + 1 does not count and
// the next term overwrites it.
int32_t ProgramExpression::readTerm(int32_t at, uint32_t& k) {
    const int32_t first = readTest(at, k);
    if (first < 0) return -1;
    // Two tests and AND: both are evaluated (a clock equality).
    const int32_t second = readTest(first, k + 1);
    // readTest may return the address just past the last word, which getCode would refuse with an
    // exception.
    if (second >= 0 && second < static_cast<int32_t>(program->size()) &&
        program->getCode(second) == opcode(Operation::AND)) {
        parts[k].paired = true;
        k += 2;
        return second + 1;
    }
    k += 1;
    return first;
}

// Tries the forms in turn: a constant, a conjunction, a row of stores, and last the forms reached
// through calls. A failed attempt may leave data in parts, which does no harm since each later
// attempt resets the parts it fills and partCount is set only on success.
ProgramExpression::Shape ProgramExpression::recognise() {
    const auto size = static_cast<int32_t>(program->size());
    auto word = [this, size](int32_t address) {
        return address < size ? program->getCode(address) : -1;
    };
    const int32_t push = opcode(Operation::PUSH);
    const int32_t halt = opcode(Operation::HALT);
    if (word(start) == push && word(start + 2) == halt) {
        parts[0].right.index = word(start + 1);
        return Shape::Constant;
    }

    // Tests: every jump must land on a later group or on the final HALT, so
    // that a failed term makes the result 0 and nothing more is evaluated.
    uint32_t k = 0;
    int32_t at = readTerm(start, k);
    if (at >= 0) {
        // Entry 0 stays unused, as the first term has no jump. Each term takes at least one part,
        // so at most six terms match; a COPY after the sixth still writes entry 6 before readTerm
        // gives up, hence the extra element.
        int32_t jumps[kMaxParts + 1] = {};
        int32_t groups[kMaxParts + 1] = {};
        uint32_t groupCount = 1;
        // For LID a; COPY; JMPZ 8; LID b; AND; HALT from address 0, the group starts at 2, its
        // target is the word at 4, the second term is read from 5, and the loop ends with at on
        // the HALT at 8, which is the target.
        while (word(at) == opcode(Operation::COPY) && word(at + 1) == opcode(Operation::JMPZ)) {
            groups[groupCount] = at;
            jumps[groupCount] = word(at + 2);
            at = readTerm(at + 3, k);
            // A term not joined by AND leaves its own value above the
            // first one's: no shape.
            if (at < 0 || word(at) != opcode(Operation::AND)) {
                at = -1;
                break;
            }
            ++at;
            ++groupCount;
        }
        if (at >= 0 && word(at) == halt) {
            bool landed = true;
            for (uint32_t g = 1; g < groupCount; ++g) {
                // Landing on a later COPY is as good as landing on HALT: the value on the stack is
                // still 0, so that group's own JMPZ jumps on in turn.
                bool found = jumps[g] == at;
                for (uint32_t later = g + 1; later < groupCount; ++later) {
                    found = found || jumps[g] == groups[later];
                }
                landed = landed && found;
            }
            if (landed) {
                partCount = k;
                for (uint32_t p = 0; p < partCount; ++p) parts[p].kind = kindOf(parts[p]);
                // A single term made of two joined tests also has two parts, but it must evaluate
                // both, so it stays Tests; Both is only for two terms where the second can be
                // skipped.
                if (partCount == 1) return Shape::Test;
                return partCount == 2 && !parts[0].paired ? Shape::Both : Shape::Tests;
            }
        }
    }

    Variable* const* cells = program->getVariableTable()->data();
    const uint32_t cellCount = program->getVariableTable()->size();
    // One store with its POP takes six words, which is the step from one PUSH cell to the next. A
    // seventh store leaves the loop, and the row is not taken as stores here.
    for (at = start, k = 0; k < kMaxParts; at += 6) {
        if (word(at) != push || word(at + 2) != push || word(at + 4) != opcode(Operation::STORE) ||
            word(at + 1) < 0 || static_cast<uint32_t>(word(at + 1)) >= cellCount) {
            break;
        }
        const int32_t cell = word(at + 1);
        const int32_t value = word(at + 3);
        Part& part = parts[k++];
        part = Part{};
        part.operation = Operation::STORE;
        part.address = at + 4;
        part.left = {Read::Cell, cell, cell, at, nullptr};
        part.right = {Read::Constant, value, -1, at + 2, nullptr};
        markDirectStore(part, cells[cell]);
        if (word(at + 5) == halt) {
            partCount = k;
            for (uint32_t p = 0; p < partCount; ++p) {
                // One store that may be refused sends the whole row through the checked path,
                // since the direct path has no way to stop halfway.
                if (!parts[p].directStore) return Shape::Stores;
            }
            return Shape::DirectStores;
        }
        if (word(at + 5) != opcode(Operation::POP)) break;
    }
    partCount = 0;
    return recogniseThroughCalls();
}

// Decided once, from the constant and the cell's declared range: with a range of 0 to 10, writing
// 10 is direct, while 11 keeps going through the cell, which can refuse it. A direct clock store
// keeps Read::Cell, and that is how the store methods tell it from a variable.
void ProgramExpression::markDirectStore(Part& part, Variable* target) {
    // Writes that cannot be refused need not ask the cell.
    const int32_t value = part.right.index;
    if (auto* regular = dynamic_cast<RegularVariable*>(target)) {
        if (regular->getLower() <= value && value <= regular->getUpper()) {
            part.directStore = true;
            part.left.read = Read::StateVariable;
            part.left.index = regular->getStateIndex();
        }
    } else if (auto* clock = dynamic_cast<ClockVariable*>(target)) {
        // 0 fits every dimension.
        if (clock->getClock() > 0 && value == 0) {
            part.directStore = true;
            part.left.index = clock->getClock();
        }
    }
}

// Checks all clock tests before changing any, so on failure the offsets kept for the earlier
// dimension stay valid together with that dimension. The caller then takes the general path, which
// reports the error at the right position.
[[gnu::noinline]] bool ProgramExpression::prepareClockTests(uint32_t n) {
    for (uint32_t k = 0; k < partCount; ++k) {
        const Part& part = parts[k];
        if (part.operation != Operation::CEXPR) continue;
        const int32_t i = part.left.index;
        const int32_t j = part.right.index;
        if (!clockConstantFits(part.clockConstant, n) || i < 0 || static_cast<uint32_t>(i) >= n ||
            j < 0 || static_cast<uint32_t>(j) >= n) {
            return false;
        }
    }
    for (uint32_t k = 0; k < partCount; ++k) {
        Part& part = parts[k];
        if (part.operation != Operation::CEXPR) continue;
#ifdef TESSEL_CHECK_BOUND_VALUES
        // The bound is a constant: what one evaluation finds, every one does.
        program->checkBound(part.address, part.clockConstant);
#endif
        const auto i = static_cast<uint32_t>(part.left.index);
        const auto j = static_cast<uint32_t>(part.right.index);
        // A bound is twice the constant, plus 1 when equality is allowed, so a smaller number is
        // always the tighter bound. For x_1 - x_2 < 5 in dimension 3 the bound is 10 (11 for <=),
        // forward is 1 * 3 + 2 = 5 and backward is 2 * 3 + 1 = 7.
        part.bound = part.strict ? 2 * part.clockConstant : 2 * part.clockConstant + 1;
        part.forward = i * n + j;
        part.backward = j * n + i;
    }
    // Written last, as it vouches for the offsets in all clock parts. Evaluating on zones of two
    // dimensions in turn recomputes them at each change.
    dimension = n;
    return true;
}

// Only a pushed constant has no cell. A constant cell is asked through evaluate like any other,
// although its value is also in index.
int32_t ProgramExpression::read(const Operand& operand, PublicState* state) const {
    if (operand.cell < 0) return operand.index;
    try {
        return program->getVariableTable()->data()[operand.cell]->evaluate(state);
    } catch (const CannotEvaluateExpression& error) {
        placed(error, program->getPosition(operand.address));
    }
}

[[gnu::noinline]] int32_t ProgramExpression::test(const Part& part, PublicState* state) const {
    if (part.operation == Operation::CEXPR) {
#ifdef TESSEL_CHECK_BOUND_VALUES
        if (state != nullptr) program->checkBound(part.address, part.clockConstant);
#endif
        return Program::testClockConstraint(state, part.left.index, part.right.index,
                                            part.clockConstant, part.strict,
                                            program->getPosition(part.address));
    }
    // The left operand is read first, as in the code, so when both readings fail the error is the
    // left one's. A value alone keeps its number: 7 stays 7, and only a comparison or NOT makes it
    // 0 or 1.
    int32_t value = read(part.left, state);
    if (part.operation != Operation::NOP)
        value = compare(part.operation, value, read(part.right, state));
    return part.negated ? (value == 0 ? 1 : 0) : value;
}

// Folds the negation into the comparison, so the direct test needs no extra step: NOT (v < 5)
// becomes v >= 5, and v = 5 gives 1 both ways. Whatever has no direct form must end as Other,
// which leads back to the general test.
ProgramExpression::Kind ProgramExpression::kindOf(const Part& part) {
    if (part.operation == Operation::CEXPR) return Kind::Clock;
    if (part.left.read == Read::Location && part.operation == Operation::NOP) {
        return part.negated ? Kind::NotInLocation : Kind::InLocation;
    }
    if (part.left.read != Read::StateVariable) return Kind::Other;
    if (part.operation == Operation::NOP) {
        return part.negated ? Kind::VariableIsZero : Kind::VariableValue;
    }
    if (part.right.read != Read::Constant) return Kind::Other;
    switch (part.operation) {
        case Operation::EQ:
            return part.negated ? Kind::VariableNotEqual : Kind::VariableEqual;
        case Operation::LT:
            return part.negated ? Kind::VariableAtLeast : Kind::VariableLess;
        default:
            return part.negated ? Kind::VariableGreater : Kind::VariableAtMost;
    }
}

// Reads storage without asking the cells, so each case must return exactly what the general test
// would. Here c has a meaning only for the kinds that compare with a constant.
inline int32_t ProgramExpression::test(const Part& part, SymbolicState& state) {
    const int32_t c = part.right.index;
    switch (part.kind) {
        case Kind::VariableValue:
            return std::as_const(state).getVariables()[part.left.index];
        case Kind::VariableIsZero:
            return std::as_const(state).getVariables()[part.left.index] == 0 ? 1 : 0;
        case Kind::VariableEqual:
            return std::as_const(state).getVariables()[part.left.index] == c ? 1 : 0;
        case Kind::VariableNotEqual:
            return std::as_const(state).getVariables()[part.left.index] != c ? 1 : 0;
        case Kind::VariableLess:
            return std::as_const(state).getVariables()[part.left.index] < c ? 1 : 0;
        case Kind::VariableAtLeast:
            return std::as_const(state).getVariables()[part.left.index] >= c ? 1 : 0;
        case Kind::VariableAtMost:
            return std::as_const(state).getVariables()[part.left.index] <= c ? 1 : 0;
        case Kind::VariableGreater:
            return std::as_const(state).getVariables()[part.left.index] > c ? 1 : 0;
        case Kind::InLocation:
            return state.locations()[part.left.index] == part.left.location ? 1 : 0;
        case Kind::NotInLocation:
            return state.locations()[part.left.index] != part.left.location ? 1 : 0;
        case Kind::Clock: {
            const uint32_t n = region::dimension(state.zone);
            // Offsets are usable only for the dimension they were computed for. If they cannot be
            // prepared, leaving the switch hands the test to the general path, which raises the
            // error.
            if (n != dimension && !prepareClockTests(n)) break;
            const dbm_bound_t* zone = region::matrix(state.zone);
            // If the zone's own bound on x_i - x_j is at least as tight, every valuation passes.
            // Otherwise the test fails only when the opposite entry rules it out: for < 5 the
            // bound is 10 and 1 - 10 = -9 encodes x_j - x_i <= -5, so an entry of -9 or less gives
            // 0. Answering 1 otherwise relies on a closed matrix, with entries as tight as the
            // others imply.
            if (zone[part.forward] <= part.bound) return 1;
            // 1 - bound encodes the complement x_j - x_i (<') -c.
            return zone[part.backward] <= 1 - part.bound ? 0 : 1;
        }
        default:
            break;
    }
    return test(part, static_cast<PublicState*>(&state));
}

template <typename State>
int32_t ProgramExpression::conjunction(State state) {
    // The first term leaves its own value; AND makes 0 or 1 of more, and a
    // term that is 0 skips the rest.
    const Part* part = parts;
    const Part* const end = parts + partCount;
    // One term (a paired one tests both of its parts) and the step past it.
    auto next = [&]() {
        int32_t term = test(*part, state);
        // The second test runs even when the first gave 0, because a plain AND evaluates both
        // sides and an error in the second must still appear.
        if (part->paired) {
            const int32_t second = test(part[1], state);
            term = term != 0 && second != 0 ? 1 : 0;
            ++part;
        }
        ++part;
        return term;
    };
    // Needs at least one part, as the first term is taken before any check for the end. A first
    // term of 7 alone returns 7, while 7 followed by a term of 3 returns 1.
    int32_t value = next();
    while (part != end && value != 0) value = next() != 0 ? 1 : 0;
    return value;
}

// Writes made before a refusal stay made: if the second of three stores is refused, the first has
// taken effect, the third is not tried, and the result is 1.
uint32_t ProgramExpression::storeInRange(PublicState* state) const {
    Variable* const* cells = program->getVariableTable()->data();
    for (uint32_t k = 0; k < partCount; ++k) {
        const Part& part = parts[k];
        try {
            // Without a state there is no storage to write to, so even a direct store goes to its
            // cell, as in a run.
            if (part.directStore && state != nullptr) {
                if (part.left.read == Read::StateVariable) {
                    state->getVariables()[part.left.index] = part.right.index;
                } else {
                    state->assignClock(part.left.index, part.right.index);
                }
            } else if (!cells[part.left.cell]->setValue(state, part.right.index)) {
                return k;
            }
        } catch (const CannotEvaluateExpression& error) {
            placed(error, program->getPosition(part.address));
        }
    }
    return partCount;
}

int32_t ProgramExpression::store(PublicState* state) const {
    const uint32_t refused = storeInRange(state);
    if (refused != partCount) {
        throw CannotEvaluateExpression("Assignment is out of range",
                                       program->getPosition(parts[refused].address));
    }
    // STORE leaves its cell index as the value and POP drops the earlier ones, so the last cell is
    // what a run would return.
    return parts[partCount - 1].left.cell;
}

// Only rows with a store that can be refused go on telling refusals; direct stores cannot be
// refused, and the other shapes raise their errors.
void ProgramExpression::settle(Shape recognised) {
    shape = recognised;
    tellsRefused = recognised == Shape::Stores;
}

bool ProgramExpression::update(SymbolicState& state, RefusedAssignment& refused) {
    if (shape == Shape::Unknown) settle(recognise());
    if (shape != Shape::Stores) {
        // The qualified name calls this class's version without virtual dispatch. The value is
        // dropped, and errors still leave as exceptions, including a refused assignment in code
        // that has to be run.
        ProgramExpression::evaluateSymbolic(state);
        return true;
    }
    const uint32_t k = storeInRange(&state);
    if (k == partCount) return true;
    refused.message = "Assignment is out of range";
    refused.position = program->getPosition(parts[k].address);
    return false;
}

// Only for DirectStores: nothing is checked here, so every part must have been marked by
// markDirectStore.
int32_t ProgramExpression::store(SymbolicState& state) const {
    // One assignment alone (the most common update) without the loop.
    if (partCount != 1) return storeAll(state);
    if (parts[0].left.read == Read::StateVariable) {
        state.variables->values()[parts[0].left.index] = parts[0].right.index;
    } else {
        state.assignClock(parts[0].left.index, parts[0].right.index);
    }
    return parts[0].left.cell;
}

int32_t ProgramExpression::storeAll(SymbolicState& state) const {
    // The pointer is fetched once for the whole row, so nothing in the loop may replace the
    // storage of the variables.
    int32_t* values = state.variables->values();
    for (uint32_t k = 0; k < partCount; ++k) {
        const Part& part = parts[k];
        if (part.left.read == Read::StateVariable) {
            values[part.left.index] = part.right.index;
        } else {
            state.assignClock(part.left.index, part.right.index);
        }
    }
    return parts[partCount - 1].left.cell;
}

int32_t ProgramExpression::evaluate(PublicState* state) {
    // Only the direct tests on a symbolic state in here: the rest, out of
    // line, leaves this path short.
    if (shape == Shape::Test || shape == Shape::Both || shape == Shape::Tests) {
        SymbolicState* symbolic = state == nullptr ? nullptr : state->getSymbolicState();
        // The direct path is taken only when the state is itself the symbolic state. If it hands
        // out a different object, the tests go through the cells with the state that was passed
        // in.
        if (symbolic != nullptr && symbolic == state) return evaluateSymbolic(*symbolic);
    }
    if (shape == Shape::Stores || shape == Shape::DirectStores) return store(state);
    return evaluateOtherwise(state);
}

int32_t ProgramExpression::evaluateSymbolic(SymbolicState& state) {
    // Tail calls only, the common shapes first: no frame on the way to the
    // direct forms.
    if (shape == Shape::Test) return testFirst(state);
    if (shape == Shape::DirectStores) return store(state);
    if (shape == Shape::Both) return testBoth(state);
    if (shape == Shape::Tests) return conjunction<SymbolicState&>(state);
    if (shape == Shape::Constant) return parts[0].right.index;
    // Reached with Unknown, Code and Stores. For these evaluate does not come straight back here;
    // an Unknown shape is settled first, so the two methods cannot call each other without end.
    return evaluate(&state);
}

int32_t ProgramExpression::testFirst(SymbolicState& state) {
    return test(parts[0], state);
}

int32_t ProgramExpression::testBoth(SymbolicState& state) {
    // Skipping the second test when the first gives 0 matches the JMPZ of the code, so an error in
    // the second is not raised in that case.
    if (test(parts[0], state) == 0) return 0;
    return test(parts[1], state) != 0 ? 1 : 0;
}

int32_t ProgramExpression::evaluateOtherwise(PublicState* state) {
    if (shape == Shape::Unknown) {
        settle(recognise());
        // Starts over with the shape now known, so a first evaluation takes the same path as later
        // ones.
        return evaluate(state);
    }
    switch (shape) {
        case Shape::Constant:
            return parts[0].right.index;
        case Shape::Test:
        case Shape::Both:
        case Shape::Tests:
            // Tests arrive here with a null state or one that is not itself symbolic; the pointer
            // argument makes conjunction use the test that goes through the cells.
            return conjunction(state);
        case Shape::Stores:
        case Shape::DirectStores:
            return store(state);
        default: {
            // An index of 0 means the code left no value, which counts as 0. The word must be
            // fetched before anything else runs on the shared program, since the next run reuses
            // the same stack.
            const int32_t top = program->run(state, start);
            return top == 0 ? 0 : program->getStackWord(top);
        }
    }
}
