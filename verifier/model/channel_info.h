#ifndef TESSEL_VERIFIER_MODEL_CHANNEL_INFO_H
#define TESSEL_VERIFIER_MODEL_CHANNEL_INFO_H

// The channels of the compiled model, process-wide. A channel's id is its
// position plus one, so that an edge's synchronisation value can say send
// (+id) or receive (-id), and 0 means none.

#include <cstdint>
#include <cstdlib>
#include <iosfwd>
#include <string>
#include <vector>

struct ChannelEntry {
    int32_t id;
    bool urgent;
    bool broadcast;
    std::string name;
    int32_t priority;
};

class ChannelInfo {
  public:
    // Appends a channel and returns its id.
    static int32_t add(bool urgent, bool broadcast, const std::string& name, int32_t priority);
    // Empties the table and gives back its memory.
    static void clear();

    static uint32_t size() { return static_cast<uint32_t>(table().entries.size()); }
    // The entry at a position (id - 1); the priority may be changed.
    static ChannelEntry& at(uint32_t position) { return table().entries[position]; }
    // The entry of a signed channel id.
    static ChannelEntry& ofId(int32_t signedId) { return at(std::abs(signedId) - 1); }
    // Number of urgent channels.
    static uint32_t urgentCount() { return table().urgent; }

    // name " (" true|false ", " id ")"
    static std::ostream& printEntry(std::ostream& out, const ChannelEntry& entry);
    static std::ostream& print(std::ostream& out);

  private:
    struct Table {
        std::vector<ChannelEntry> entries;
        uint32_t urgent = 0;
    };
    // Inline: the delay asks for the urgent count on every successor.
    static Table& table() {
        static Table channels;
        return channels;
    }
};

#endif
