#ifndef TESSEL_VERIFIER_COMPILER_SCALAR_TYPE_H
#define TESSEL_VERIFIER_COMPILER_SCALAR_TYPE_H

// A type whose values take one cell each (int, bool, scalarset): what the
// stored-value analysis follows value by value.

#include "model/type.h"

inline bool isScalar(const QAMO::type_t& type) {
    return type.is(QAMO::TYPE_INT) || type.is(QAMO::TYPE_BOOL) || type.is(QAMO::TYPE_SCALAR);
}

#endif
