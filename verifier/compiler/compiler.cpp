#include "verifier/compiler/compiler.h"

#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"

Compiler::Compiler(QAMO::TimedAutomataSystem* model) : scalarInfo(this), model(model) {}

Compiler::~Compiler() {
    values.clear();
    analyser = nullptr;
    program = nullptr;
    variableTable = nullptr;
    system = nullptr;
    root = nullptr;
}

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
