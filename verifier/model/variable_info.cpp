#include "verifier/model/variable_info.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace {

uint64_t mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

// The hash of a name, from its text with every number replaced by one mark
// (the stem) and from its numbers. Names that differ only in their last
// number hash to neighbouring values: the compiler adds the elements of an
// array one after another ("a[7]", "a[8]", ...), so their cells lie side by
// side and indexing a large array walks memory in order instead of missing
// the cache on every element.
uint32_t nameHash(std::string_view name) {
    uint64_t stem = 0xcbf29ce484222325ULL;
    uint64_t numbers = 0;
    for (std::size_t k = 0; k < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[k]);
        if (c >= '0' && c <= '9') {
            uint64_t number = 0;
            for (; k < name.size() && name[k] >= '0' && name[k] <= '9'; ++k) {
                number = number * 10 + static_cast<uint64_t>(name[k] - '0');
            }
            numbers = numbers * 0x9e3779b97f4a7c15ULL + number;
            c = '#';
        } else {
            ++k;
        }
        stem = (stem ^ c) * 0x100000001b3ULL;
    }
    return static_cast<uint32_t>(mix(stem) + numbers);
}

// The distance between the cells a name tries after its first: odd, so that
// every cell of the power-of-two index is tried, and unrelated for
// neighbouring hashes, so that a name whose first cell lies inside the run
// of an array's elements leaves that run at once.
std::size_t stepOf(uint32_t hash) {
    return static_cast<std::size_t>(mix(hash) | 1);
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
    const std::size_t step = stepOf(hash);
    for (std::size_t k = hash & mask;; k = (k + step) & mask) {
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
        const std::size_t step = stepOf(cell.hash);
        std::size_t k = cell.hash & mask;
        while (grown[k].index != -1) k = (k + step) & mask;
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
