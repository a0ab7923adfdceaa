#include "verifier/model/variable_info.h"

#include <algorithm>
#include <functional>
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

// A number of up to this many digits gives a name's first cell its offset;
// a longer one is hashed as text.
constexpr std::size_t kPlaceDigits = 9;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// A name's first cell comes from its text around its last number (the stem)
// plus the value of that number. The compiler adds the elements of an array
// one after another ("a[7]", "a[8]", ...), so their cells lie side by side,
// and indexing a large array walks memory in order instead of missing the
// cache on every element. The step comes from a hash of the whole name:
// names that share a first cell, by chance or by design, part after it.
VariableInfo::NameKey VariableInfo::keyOf(std::string_view name) {
    std::size_t end = name.size();
    while (end > 0 && !isDigit(name[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && isDigit(name[begin - 1])) --begin;
    uint32_t number = 0;
    if (end - begin > kPlaceDigits) {
        begin = end;
    } else {
        for (std::size_t k = begin; k < end; ++k) {
            number = number * 10 + static_cast<uint32_t>(name[k] - '0');
        }
    }
    const std::hash<std::string_view> hash;
    const uint64_t stem = mix(hash(name.substr(0, begin)) ^ mix(hash(name.substr(end)) + begin));
    const uint32_t place = static_cast<uint32_t>(stem) + number;
    const uint32_t step = static_cast<uint32_t>(mix(hash(name))) | 1;
    return {place, step};
}

int32_t VariableInfo::add(const std::string& name, int32_t lower, int32_t upper, int32_t initial) {
    // Everything that can fail comes before the table changes.
    growIndex();
    const NameKey key = keyOf(name);
    IndexCell& cell = index[probe(name, key)];
    if (cell.index != -1) throw std::runtime_error("Duplicate variables added to VariableInfo.");
    const auto position = static_cast<int32_t>(entries.size());
    entries.push_back({lower, upper, initial, position, name});
    cell = {key, position};
    return position;
}

int32_t VariableInfo::find(std::string_view name) const {
    if (index.empty()) return -1;
    return index[probe(name, keyOf(name))].index;
}

void VariableInfo::clear() {
    // The memory goes too: how much a compilation left depends on how far it
    // got, and the next one builds its tables anew.
    std::vector<VariableEntry>().swap(entries);
    std::vector<IndexCell>().swap(index);
}

std::size_t VariableInfo::probe(std::string_view name, NameKey key) const {
    const std::size_t mask = index.size() - 1;
    for (std::size_t k = key.place & mask;; k = (k + key.step) & mask) {
        const IndexCell& cell = index[k];
        if (cell.index == -1) return k;
        if (cell.key == key && entries[static_cast<std::size_t>(cell.index)].name == name) return k;
    }
}

void VariableInfo::growIndex() {
    if (2 * (entries.size() + 1) <= index.size()) return;
    std::vector<IndexCell> grown(std::max<std::size_t>(16, 2 * index.size()),
                                 IndexCell{{0, 0}, -1});
    const std::size_t mask = grown.size() - 1;
    for (const IndexCell& cell : index) {
        if (cell.index == -1) continue;
        std::size_t k = cell.key.place & mask;
        while (grown[k].index != -1) k = (k + cell.key.step) & mask;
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
