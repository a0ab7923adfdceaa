/*
 * Prints a fixed cell without a state, adding no newline.
 */
#include "verifier/compiler/constant_variable.h"

#include <ostream>

void ConstantVariable::print(std::ostream& out) const {
    out << getIndex() << ":const:" << value;
}
