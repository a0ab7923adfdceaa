#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string_view>

struct ServerState;

// The options a client can set, in the order of the option table.
enum class Option {
    Order,
    Reduction,
    Representation,
    Reuse,
    Trace,
    Normalise,
    ZoneFormat,
    StoreFlag
};

struct OptionRow {
    std::string_view name;
    Option option;
};

// The row of an option name, or null.
const OptionRow* lookupOption(const char* name, std::size_t length);

// The integer at the start of a value, as "%d" reads it: leading white space,
// an optional sign, decimal digits; anything after the digits is ignored.
// Throws ProtocolError "Bad integer value" when there is no integer or it does
// not fit in 32 bits.
int parseIntValue(std::string_view text);

// "1" or "T" give true, "0" or "F" false; anything else throws ProtocolError.
bool parseBoolValue(char first);

// Applies one line "name value" of an option block. Unknown names are
// ignored; a refused line throws ProtocolError and changes nothing. A change
// of any stored value drops the cached model checker.
void applyOptionLine(ServerState& state, std::string_view line);

// Handler of "setOptions": reads option lines up to the "." line.
void setOptions(ServerState& state, std::istream& in, std::ostream& out);

// Handler of "getOptionsInfo": the description of the client-visible options.
void getOptionsInfo(ServerState& state, std::istream& in, std::ostream& out);

// The option description that getOptionsInfo sends (before dot-stuffing).
std::string_view optionsDescription();
