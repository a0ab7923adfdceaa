#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string_view>

struct ServerState;

// A command handler reads whatever further input it needs and writes its
// whole answer.
using CommandHandler = void (*)(ServerState& state, std::istream& in, std::ostream& out);

struct Command {
    std::string_view name;
    // Null for "quit", which ends the session without an answer.
    CommandHandler handler;
};

// The row of a command line, matched whole, byte for byte, or null.
const Command* lookupCommand(const char* word, std::size_t length);

using CommandLookup = const Command* (*)(const char* word, std::size_t length);
