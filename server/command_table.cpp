#include "server/command_table.h"

#include <array>

#include "server/option_commands.h"
#include "server/version_command.h"

namespace {

constexpr std::array<Command, 4> kCommands{{
    {"setOptions", setOptions},
    {"quit", nullptr},
    {"version", version},
    {"getOptionsInfo", getOptionsInfo},
}};

}  // namespace

const Command* lookupCommand(const char* word, std::size_t length) {
    const std::string_view line(word, length);
    for (const Command& command : kCommands) {
        if (command.name == line) return &command;
    }
    return nullptr;
}
