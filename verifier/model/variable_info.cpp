#include "verifier/model/variable_info.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <stdexcept>

namespace {

uint32_t nameHash(std::string_view name) {
    return static_cast<uint32_t>(std::hash<std::string_view>{}(name));
}

}  // namespace

VariableInfo& VariableInfo::ordinary() {
    static VariableInfo table;
    return table;
}

VariableInfo& VariableInfo::meta() {
    static VariableInfo table;
    return table;
}

int32_t VariableInfo::add(const std::string& name, int32_t lower, int32_t upper, int32_t initial) {
    // Everything that can fail comes before the table changes.
    growIndex();
    const uint32_t hash = nameHash(name);
    IndexCell& cell = index[probe(name, hash)];
    if (cell.index != -1) throw std::runtime_error("Duplicate variables added to VariableInfo.");
    const auto position = static_cast<int32_t>(entries.size());
    entries.push_back({lower, upper, initial, position, name});
    cell = {hash, position};
    return position;
}

int32_t VariableInfo::find(std::string_view name) const {
    if (index.empty()) return -1;
    return index[probe(name, nameHash(name))].index;
}

void VariableInfo::clear() {
    entries.clear();
    index.clear();
}

std::size_t VariableInfo::probe(std::string_view name, uint32_t hash) const {
    const std::size_t mask = index.size() - 1;
    for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
        const IndexCell& cell = index[k];
        if (cell.index == -1) return k;
        if (cell.hash == hash && entries[static_cast<std::size_t>(cell.index)].name == name) {
            return k;
        }
    }
}

void VariableInfo::growIndex() {
    if (2 * (entries.size() + 1) <= index.size()) return;
    std::vector<IndexCell> grown(std::max<std::size_t>(16, 2 * index.size()), IndexCell{0, -1});
    const std::size_t mask = grown.size() - 1;
    for (const IndexCell& cell : index) {
        if (cell.index == -1) continue;
        std::size_t k = cell.hash & mask;
        while (grown[k].index != -1) k = (k + 1) & mask;
        grown[k] = cell;
    }
    index.swap(grown);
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
