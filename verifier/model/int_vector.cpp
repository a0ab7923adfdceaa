/*
 * Prints values by name: the table gives names and indices, the vector the numbers, with a space
 * after every entry, the last included.
 */
#include "verifier/model/int_vector.h"

#include <ostream>

std::ostream& IntVector::printEntry(std::ostream& out, const VariableEntry& entry,
                                    const char* separator) const {
    return out << entry.name << separator << values()[entry.index];
}

std::ostream& IntVector::print(std::ostream& out, const VariableInfo& table) const {
    for (const VariableEntry& entry : table) printEntry(out, entry, "=") << " ";
    return out;
}
