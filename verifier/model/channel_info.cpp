#include "verifier/model/channel_info.h"

#include <ostream>

int32_t ChannelInfo::add(bool urgent, bool broadcast, const std::string& name, int32_t priority) {
    Table& channels = table();
    const auto id = static_cast<int32_t>(channels.entries.size()) + 1;
    channels.entries.push_back({id, urgent, broadcast, name, priority});
    if (urgent) ++channels.urgent;
    return id;
}

void ChannelInfo::clear() {
    // The memory goes too: how much a compilation left depends on how far it
    // got, and the next one builds its table anew.
    std::vector<ChannelEntry>().swap(table().entries);
    table().urgent = 0;
}

std::ostream& ChannelInfo::printEntry(std::ostream& out, const ChannelEntry& entry) {
    return out << entry.name << " (" << (entry.urgent ? "true" : "false") << ", " << entry.id
               << ")";
}

std::ostream& ChannelInfo::print(std::ostream& out) {
    out << "Number of channels: " << size() << "\n  ";
    for (const ChannelEntry& entry : table().entries) printEntry(out, entry) << "\n  ";
    return out;
}
