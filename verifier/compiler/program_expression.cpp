#include "verifier/compiler/program_expression.h"

#include "verifier/compiler/variable.h"
#include "verifier/model/cannot_evaluate_expression.h"

namespace {

bool isComparison(int32_t word) {
    return word == opcode(Operation::EQ) || word == opcode(Operation::LT) ||
           word == opcode(Operation::LE);
}

}  // namespace

ProgramExpression::Shape ProgramExpression::recognise() {
    const auto size = static_cast<int32_t>(program->size());
    auto word = [this, size](int32_t offset) {
        return start + offset < size ? program->getCode(start + offset) : -1;
    };
    const int32_t push = opcode(Operation::PUSH);
    const int32_t halt = opcode(Operation::HALT);
    if (word(0) == push && word(2) == halt) return Shape::Constant;
    if (word(0) == opcode(Operation::LID) && word(2) == push && isComparison(word(4)) &&
        word(5) == halt && word(1) >= 0 &&
        static_cast<uint32_t>(word(1)) < program->getVariableTable()->size()) {
        return Shape::VariableComparison;
    }
    if (word(0) == push && word(2) == push && word(4) == push &&
        word(6) == opcode(Operation::CEXPR) && word(8) == halt) {
        return Shape::ClockTest;
    }
    const uint32_t cells = program->getVariableTable()->size();
    for (int32_t at = 0; stores < kMaxStores; at += 6) {
        if (word(at) != push || word(at + 2) != push || word(at + 4) != opcode(Operation::STORE) ||
            word(at + 1) < 0 || static_cast<uint32_t>(word(at + 1)) >= cells) {
            break;
        }
        operands[2 * stores] = word(at + 1);
        operands[2 * stores + 1] = word(at + 3);
        ++stores;
        if (word(at + 5) == halt) return Shape::Stores;
        if (word(at + 5) != opcode(Operation::POP)) break;
    }
    stores = 0;
    return Shape::Code;
}

int32_t ProgramExpression::store(PublicState* state) const {
    Variable* const* cells = program->getVariableTable()->data();
    for (uint32_t k = 0; k < stores; ++k) {
        // As a run would: errors at the position of the store.
        const int32_t at = start + 6 * static_cast<int32_t>(k) + 4;
        try {
            if (!cells[operands[2 * k]]->setValue(state, operands[2 * k + 1])) {
                throw CannotEvaluateExpression("Assignment is out of range",
                                               program->getPosition(at));
            }
        } catch (const CannotEvaluateExpression& error) {
            if (!error.getPosition().isDefault()) throw;
            throw CannotEvaluateExpression(error.what(), program->getPosition(at));
        }
    }
    return operands[2 * (stores - 1)];
}

int32_t ProgramExpression::compareVariable(PublicState* state) const {
    Variable* variable = program->getVariableTable()->data()[operands[0]];
    int32_t value;
    try {
        value = variable->evaluate(state);
    } catch (const CannotEvaluateExpression& error) {
        // As a run would: the cell's error gets the position of its load.
        if (!error.getPosition().isDefault()) throw;
        throw CannotEvaluateExpression(error.what(), program->getPosition(start));
    }
    switch (comparison) {
        case Operation::EQ:
            return value == operands[1] ? 1 : 0;
        case Operation::LT:
            return value < operands[1] ? 1 : 0;
        default:
            return value <= operands[1] ? 1 : 0;
    }
}

int32_t ProgramExpression::evaluate(PublicState* state) {
    if (shape == Shape::Unknown) {
        shape = recognise();
        switch (shape) {
            case Shape::Constant:
                operands[0] = program->getCode(start + 1);
                break;
            case Shape::VariableComparison:
                operands[0] = program->getCode(start + 1);
                operands[1] = program->getCode(start + 3);
                comparison = static_cast<Operation>(program->getCode(start + 4));
                break;
            case Shape::ClockTest:
                operands[0] = program->getCode(start + 1);
                operands[1] = program->getCode(start + 3);
                operands[2] = program->getCode(start + 5);
                strict = program->getCode(start + 7) != 0;
                break;
            default:
                break;
        }
    }
    switch (shape) {
        case Shape::Constant:
            return operands[0];
        case Shape::VariableComparison:
            return compareVariable(state);
        case Shape::Stores:
            return store(state);
        case Shape::ClockTest:
            return Program::testClockConstraint(state, operands[0], operands[1], operands[2],
                                                strict, program->getPosition(start + 6));
        default: {
            const int32_t top = program->run(state, start);
            return top == 0 ? 0 : program->getStackWord(top);
        }
    }
}
