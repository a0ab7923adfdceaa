/*
 * Keeps the clock table in a function-local static, built on first use, and mirrors its length in
 * a separate counter that size() reads. add and clear change both together. Entries are only
 * appended or dropped all at once, so an index stays valid until clear.
 */
#include "verifier/model/clock_info.h"

#include <ostream>

int32_t tauClockIndex = -1;

std::vector<ClockEntry>& ClockInfo::entries() {
    static std::vector<ClockEntry> table;
    return table;
}

int32_t ClockInfo::add(const std::string& name) {
    std::vector<ClockEntry>& table = entries();
    const auto index = static_cast<int32_t>(table.size());
    table.push_back({index, name});
    count = static_cast<uint32_t>(table.size());
    return index;
}

int32_t ClockInfo::find(std::string_view name) {
    // A linear scan from the front, so the lowest index wins when a name occurs twice.
    const std::vector<ClockEntry>& table = entries();
    for (std::size_t k = 0; k < table.size(); ++k) {
        if (table[k].name == name) return static_cast<int32_t>(k);
    }
    return -1;
}

void ClockInfo::clear() {
    // The memory goes too: how much a compilation left depends on how far it
    // got, and the next one builds its table anew.
    std::vector<ClockEntry>().swap(entries());
    count = 0;
}

std::string ClockInfo::nameOf(uint32_t index) {
    // With five clocks, index 7 yields "#7" instead of reading past the table.
    if (index < size()) return at(index).name;
    return std::string("#").append(std::to_string(index));
}

std::ostream& ClockInfo::printEntry(std::ostream& out, const ClockEntry& entry) {
    return out << entry.name << " (" << entry.index << ")";
}

std::ostream& ClockInfo::print(std::ostream& out) {
    out << "ClockInfo:\n";
    const std::vector<ClockEntry>& table = entries();
    for (std::size_t k = 0; k < table.size(); ++k) {
        out << "  Clock #" << k << "  ";
        printEntry(out, table[k]) << "\n";
    }
    return out;
}
