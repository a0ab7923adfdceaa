/*
 * Writes a static cell's index, bounds and name, without its current value.
 */
#include "verifier/compiler/static_variable.h"

#include <ostream>

void StaticVariable::print(std::ostream& out) const {
    out << getIndex() << ":static:" << lower << ':' << upper << ':' << name;
}
