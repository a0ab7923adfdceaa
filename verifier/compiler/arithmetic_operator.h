#ifndef TESSEL_VERIFIER_COMPILER_ARITHMETIC_OPERATOR_H
#define TESSEL_VERIFIER_COMPILER_ARITHMETIC_OPERATOR_H

// The binary operators of integer arithmetic (+ - * / % & | ^ << >> and the
// minimum and maximum): both operands are evaluated, and the result is an
// integer computed from their values.

#include "model/kind.h"
#include "verifier/model/bug.h"

inline bool isArithmeticOperator(QAMO::kind_t kind) {
    return (kind >= QAMO::PLUS && kind <= QAMO::BIT_RSHIFT) || kind == QAMO::MIN ||
           kind == QAMO::MAX;
}

// The operator a compound assignment (+= .. >>=), an increment or a
// decrement applies to its target's value.
inline QAMO::kind_t compoundOperator(QAMO::kind_t kind) {
    switch (kind) {
        case QAMO::ASSPLUS:
        case QAMO::PREINCREMENT:
        case QAMO::POSTINCREMENT:
            return QAMO::PLUS;
        case QAMO::ASSMINUS:
        case QAMO::PREDECREMENT:
        case QAMO::POSTDECREMENT:
            return QAMO::MINUS;
        case QAMO::ASSMULT:
            return QAMO::MULT;
        case QAMO::ASSDIV:
            return QAMO::DIV;
        case QAMO::ASSMOD:
            return QAMO::MOD;
        case QAMO::ASSAND:
            return QAMO::BIT_AND;
        case QAMO::ASSOR:
            return QAMO::BIT_OR;
        case QAMO::ASSXOR:
            return QAMO::BIT_XOR;
        case QAMO::ASSLSHIFT:
            return QAMO::BIT_LSHIFT;
        case QAMO::ASSRSHIFT:
            return QAMO::BIT_RSHIFT;
        default:
            throw Bug("Not a compound assignment");
    }
}

#endif
