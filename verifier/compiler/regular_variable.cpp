/*
 * Ties a cell to one entry of the ordinary variable table: the bounds are copied when the cell is
 * made, the value lives in the state passed in, and the name and initial value are looked up in
 * the table when needed.
 */
#include "verifier/compiler/regular_variable.h"

#include <ostream>

#include "verifier/model/bug.h"
#include "verifier/model/variable_info.h"

namespace {

const VariableEntry& entryOf(int32_t index) {
    const VariableInfo& table = VariableInfo::ordinary();
    if (index < 0 || static_cast<uint32_t>(index) >= table.size()) {
        throw Bug(boost::format("No variable %1% in the variable table") % index);
    }
    return table[static_cast<uint32_t>(index)];
}

}  // namespace

RegularVariable::RegularVariable(int32_t index)
    : stateIndex(index), lower(entryOf(index).lower), upper(entryOf(index).upper) {}

bool RegularVariable::setValue(PublicState* state, int32_t value) {
    // Bounds are tested before the state, so a refused value returns false and writes nothing,
    // even when state is null.
    if (value < lower || value > upper) return false;
    if (state == nullptr) stateMissing();
    state->getVariables()[stateIndex] = value;
    return true;
}

std::string RegularVariable::getName() const {
    return entryOf(stateIndex).name;
}

void RegularVariable::print(std::ostream& out) const {
    const VariableEntry& entry = entryOf(stateIndex);
    out << getIndex() << ":var:" << entry.lower << ':' << entry.upper << ':' << entry.initial << ':'
        << stateIndex << ':' << entry.name;
}
