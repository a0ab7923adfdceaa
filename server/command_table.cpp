/*
 * Finds a command's handler by a linear search through a fixed table.
 */
#include "server/command_table.h"

#include <array>

#include "server/model_loading.h"
#include "server/option_commands.h"
#include "server/query_command.h"
#include "server/simulation_commands.h"
#include "server/version_command.h"

namespace {

// The null handler of "quit" is not a null row: the command loop ends the session on the first and
// answers "Unknown command" on the second.
constexpr std::array<Command, 8> kCommands{{
    {"newXMLSystem2", newXMLSystem2},
    {"getInitialState", getInitialState},
    {"getTransitions", getTransitions},
    {"modelCheck", modelCheck},
    {"setOptions", setOptions},
    {"quit", nullptr},
    {"version", version},
    {"getOptionsInfo", getOptionsInfo},
}};

}  // namespace

const Command* lookupCommand(const char* word, std::size_t length) {
    // The length takes part in the match, so a trailing carriage return or NUL makes a line
    // unknown.
    const std::string_view line(word, length);
    for (const Command& command : kCommands) {
        if (command.name == line) return &command;
    }
    return nullptr;
}
