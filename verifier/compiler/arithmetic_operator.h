#ifndef TESSEL_VERIFIER_COMPILER_ARITHMETIC_OPERATOR_H
#define TESSEL_VERIFIER_COMPILER_ARITHMETIC_OPERATOR_H

// The binary operators of integer arithmetic (+ - * / % & | ^ << >> and the
// minimum and maximum): both operands are evaluated, and the result is an
// integer computed from their values.

#include "model/kind.h"

inline bool isArithmeticOperator(QAMO::kind_t kind) {
    return (kind >= QAMO::PLUS && kind <= QAMO::BIT_RSHIFT) || kind == QAMO::MIN ||
           kind == QAMO::MAX;
}

#endif
