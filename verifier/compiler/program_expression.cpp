#include "verifier/compiler/program_expression.h"

#include "verifier/compiler/variable.h"
#include "verifier/model/cannot_evaluate_expression.h"

namespace {

bool isComparison(int32_t word) {
    return word == opcode(Operation::EQ) || word == opcode(Operation::LT) ||
           word == opcode(Operation::LE);
}

// Called while an error is handled, as a run would: an error that has no
// position of its own gets the position of the instruction that reached it.
[[noreturn]] void placed(const CannotEvaluateExpression& error, QAMO::position_t position) {
    if (!error.getPosition().isDefault()) throw;
    throw CannotEvaluateExpression(error.what(), position);
}

}  // namespace

bool ProgramExpression::isStateIndependent() const {
    return start + 2 < static_cast<int32_t>(program->size()) &&
           program->getCode(start) == opcode(Operation::PUSH) &&
           program->getCode(start + 2) == opcode(Operation::HALT);
}

int32_t ProgramExpression::readTest(int32_t at, uint32_t k) {
    const auto size = static_cast<int32_t>(program->size());
    auto word = [this, size](int32_t address) {
        return address < size ? program->getCode(address) : -1;
    };
    const int32_t push = opcode(Operation::PUSH);
    Part& part = parts[k];
    if (word(at) == opcode(Operation::LID) && word(at + 2) == push && isComparison(word(at + 4)) &&
        word(at + 1) >= 0 &&
        static_cast<uint32_t>(word(at + 1)) < program->getVariableTable()->size()) {
        part = {static_cast<Operation>(word(at + 4)), false, at, {word(at + 1), word(at + 3), 0}};
        return at + 5;
    }
    if (word(at) == push && word(at + 2) == push && word(at + 4) == push &&
        word(at + 6) == opcode(Operation::CEXPR)) {
        part = {Operation::CEXPR,
                word(at + 7) != 0,
                at + 6,
                {word(at + 1), word(at + 3), word(at + 5)}};
        return at + 8;
    }
    return -1;
}

ProgramExpression::Shape ProgramExpression::recognise() {
    const auto size = static_cast<int32_t>(program->size());
    auto word = [this, size](int32_t address) {
        return address < size ? program->getCode(address) : -1;
    };
    const int32_t push = opcode(Operation::PUSH);
    const int32_t halt = opcode(Operation::HALT);
    if (word(start) == push && word(start + 2) == halt) {
        parts[0].operands[0] = word(start + 1);
        return Shape::Constant;
    }

    // Tests: every jump must land on a later group or on the final HALT, so
    // that a failed test makes the result 0 and nothing more is evaluated.
    int32_t at = readTest(start, 0);
    if (at >= 0) {
        int32_t jumps[kMaxParts] = {};
        int32_t groups[kMaxParts] = {};
        partCount = 1;
        while (word(at) == opcode(Operation::COPY) && word(at + 1) == opcode(Operation::JMPZ) &&
               partCount < kMaxParts) {
            groups[partCount] = at;
            jumps[partCount] = word(at + 2);
            at = readTest(at + 3, partCount);
            // A test not joined by AND leaves its own value above the
            // first one's: no shape.
            if (at < 0 || word(at) != opcode(Operation::AND)) {
                at = -1;
                break;
            }
            ++at;
            ++partCount;
        }
        if (at >= 0 && word(at) == halt) {
            bool landed = true;
            for (uint32_t k = 1; k < partCount; ++k) {
                bool found = jumps[k] == at;
                for (uint32_t later = k + 1; later < partCount; ++later) {
                    found = found || jumps[k] == groups[later];
                }
                landed = landed && found;
            }
            if (landed) return Shape::Tests;
        }
        partCount = 0;
    }

    const uint32_t cells = program->getVariableTable()->size();
    for (at = start; partCount < kMaxParts; at += 6) {
        if (word(at) != push || word(at + 2) != push || word(at + 4) != opcode(Operation::STORE) ||
            word(at + 1) < 0 || static_cast<uint32_t>(word(at + 1)) >= cells) {
            break;
        }
        parts[partCount++] = {Operation::STORE, false, at + 4, {word(at + 1), word(at + 3), 0}};
        if (word(at + 5) == halt) return Shape::Stores;
        if (word(at + 5) != opcode(Operation::POP)) break;
    }
    partCount = 0;
    return Shape::Code;
}

int32_t ProgramExpression::test(const Part& part, PublicState* state) const {
    if (part.operation == Operation::CEXPR) {
        return Program::testClockConstraint(state, part.operands[0], part.operands[1],
                                            part.operands[2], part.strict,
                                            program->getPosition(part.address));
    }
    Variable* variable = program->getVariableTable()->data()[part.operands[0]];
    int32_t value;
    try {
        value = variable->evaluate(state);
    } catch (const CannotEvaluateExpression& error) {
        placed(error, program->getPosition(part.address));
    }
    switch (part.operation) {
        case Operation::EQ:
            return value == part.operands[1] ? 1 : 0;
        case Operation::LT:
            return value < part.operands[1] ? 1 : 0;
        default:
            return value <= part.operands[1] ? 1 : 0;
    }
}

int32_t ProgramExpression::store(PublicState* state) const {
    Variable* const* cells = program->getVariableTable()->data();
    for (uint32_t k = 0; k < partCount; ++k) {
        const Part& part = parts[k];
        try {
            if (!cells[part.operands[0]]->setValue(state, part.operands[1])) {
                throw CannotEvaluateExpression("Assignment is out of range",
                                               program->getPosition(part.address));
            }
        } catch (const CannotEvaluateExpression& error) {
            placed(error, program->getPosition(part.address));
        }
    }
    return parts[partCount - 1].operands[0];
}

int32_t ProgramExpression::evaluate(PublicState* state) {
    if (shape == Shape::Unknown) shape = recognise();
    switch (shape) {
        case Shape::Constant:
            return parts[0].operands[0];
        case Shape::Tests: {
            // A single test leaves its own value; AND makes 0 or 1 of more.
            int32_t value = test(parts[0], state);
            for (uint32_t k = 1; k < partCount && value != 0; ++k) {
                value = test(parts[k], state) != 0 ? 1 : 0;
            }
            return value;
        }
        case Shape::Stores:
            return store(state);
        default: {
            const int32_t top = program->run(state, start);
            return top == 0 ? 0 : program->getStackWord(top);
        }
    }
}
