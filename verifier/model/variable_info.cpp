#include "verifier/model/variable_info.h"

#include <ostream>
#include <stdexcept>

VariableInfo& VariableInfo::ordinary() {
    static VariableInfo table;
    return table;
}

VariableInfo& VariableInfo::meta() {
    static VariableInfo table;
    return table;
}

int32_t VariableInfo::add(const std::string& name, int32_t lower, int32_t upper, int32_t initial) {
    if (find(name) != -1) throw std::runtime_error("Duplicate variables added to VariableInfo.");
    const auto index = static_cast<int32_t>(entries.size());
    entries.push_back({lower, upper, initial, index, name});
    return index;
}

int32_t VariableInfo::find(std::string_view name) const {
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].name == name) return static_cast<int32_t>(k);
    }
    return -1;
}

std::ostream& VariableInfo::printEntry(std::ostream& out, const VariableEntry& entry) {
    return out << "Variable " << entry.name << " (" << entry.index << ")\n"
               << "  Domain: [" << entry.lower << ", " << entry.upper << "] = " << entry.initial
               << "\n";
}

std::ostream& VariableInfo::print(std::ostream& out) const {
    for (const VariableEntry& entry : entries) printEntry(out, entry);
    return out;
}
