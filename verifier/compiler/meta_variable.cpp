/*
 * Reads and writes one meta variable of a state by its index. The constructor looks the entry up
 * and so rejects a bad index, after which state accesses use the index directly. Names and dump
 * rows are fetched from the table at each call.
 */
#include "verifier/compiler/meta_variable.h"

#include <ostream>

#include "verifier/model/bug.h"
#include "verifier/model/variable_info.h"

namespace {

const VariableEntry& entryOf(int32_t index) {
    const VariableInfo& table = VariableInfo::meta();
    if (index < 0 || static_cast<uint32_t>(index) >= table.size()) {
        throw Bug(boost::format("No meta variable %1% in the variable table") % index);
    }
    return table[static_cast<uint32_t>(index)];
}

}  // namespace

MetaVariable::MetaVariable(int32_t index)
    : metaIndex(index), lower(entryOf(index).lower), upper(entryOf(index).upper) {}

bool MetaVariable::setValue(PublicState* state, int32_t value) {
    // The range is tested before the state, so an out-of-range value returns false even when the
    // state is null.
    if (value < lower || value > upper) return false;
    if (state == nullptr) stateMissing();
    state->getMetaVariables()[metaIndex] = value;
    return true;
}

std::string MetaVariable::getName() const {
    return entryOf(metaIndex).name;
}

void MetaVariable::print(std::ostream& out) const {
    const VariableEntry& entry = entryOf(metaIndex);
    out << getIndex() << ":meta:" << entry.lower << ':' << entry.upper << ':' << entry.initial
        << ':' << metaIndex << ':' << entry.name;
}
