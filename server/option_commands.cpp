/*
 * Reads a client's option lines, checks their values and keeps the settings in the server state,
 * and sends the fixed XML text that describes them. A line passes from setOptions to
 * applyOptionLine, which splits it and looks its name up in a table, then to applyOption, which
 * parses the value and hands it to store. A ProtocolError travels back up to setOptions, which
 * reads off what is left of the block before passing it on. Lines take effect one at a time, so
 * those ahead of a refused line stay applied.
 */
#include "server/option_commands.h"

#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include "server/answer_format.h"
#include "server/client_input.h"
#include "server/protocol_error.h"
#include "server/server_state.h"

namespace {

// Each row carries its own Option, so its place in the table decides nothing. A new option needs a
// row here and a case in applyOption.
constexpr std::array<OptionRow, 8> kOptions{{
    {"order", Option::Order},
    {"reduction", Option::Reduction},
    {"representation", Option::Representation},
    {"reuse", Option::Reuse},
    {"trace", Option::Trace},
    {"normalise", Option::Normalise},
    {"zoneFormat", Option::ZoneFormat},
    {"storeFlag", Option::StoreFlag},
}};

// Lists five of the eight options: normalise, zoneFormat and storeFlag can be set without being
// described. The choice numbers are the values a client sends back, so they must agree with the
// ranges checked in applyOption.
constexpr std::string_view kDescription =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<server>"
    "<option name='order' type='choice' default='0' display='Search Order'>"
    "<choice name='0' display='Breadth First'/>"
    "<choice name='1' display='Depth First'/>"
    "<choice name='2' display='Random Depth First'/>"
    "</option>"
    "<option name='reduction' type='choice' default='1' display='State Space Reduction'>"
    "<choice name='0' display='None'/>"
    "<choice name='1' display='Conservative'/>"
    "<choice name='2' display='Aggressive'/>"
    "</option>"
    "<option name='representation' type='choice' default='0' display='State Space Representation'>"
    "<choice name='0' display='DBM'/>"
    "<choice name='1' display='Compact Data Structure'/>"
    "<choice name='2' display='Under Approximation'/>"
    "<choice name='3' display='Over Approximation'/>"
    "</option>"
    "<option name='trace' type='choice' default='0' display='Diagnostic Trace'>"
    "<choice name='0' display='None'/>"
    "<choice name='1' display='Some'/>"
    "<choice name='2' display='Shortest'/>"
    "<choice name='3' display='Fastest'/>"
    "</option>"
    "<option name='reuse' type='boolean' default='1' display='Reuse'/>"
    "</server>";

bool isFormattedInputSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Stores a new value; a value that differs from the stored one drops the
// cached checker, which was built with the old one.
template <typename T>
void store(ServerState& state, T& stored, T value) {
    // Repeating a setting keeps the checker, so resending an unchanged block forces no rebuild.
    if (stored == value) return;
    state.releaseModelChecker();
    stored = value;
}

// The value must not be empty, since the boolean cases read its front; applyOptionLine sees to
// that. Parsing and range checks come before store, so a refused value leaves both the setting and
// the checker as they were.
void applyOption(ServerState& state, Option option, std::string_view value) {
    CheckerOptions& options = state.serverOptions;
    switch (option) {
        case Option::Order: {
            const int order = parseIntValue(value);
            // Numbers other than 1 and 2 fall back to 0 instead of being refused: an order of 7 is
            // stored as 0, while a reduction of 7 throws.
            store(state, options.order, order == 1 || order == 2 ? order : 0);
            break;
        }
        case Option::Reduction: {
            const int reduction = parseIntValue(value);
            if (reduction < 0 || reduction > 2) throw ProtocolError("Invalid reduction");
            store(state, options.reduction, reduction);
            break;
        }
        case Option::Representation:
            // Unknown representations are refused when a search starts.
            store(state, options.representation, parseIntValue(value));
            break;
        case Option::Reuse: {
            // The flag is changed in a copy, so store can compare old and new flags and release
            // the checker before the real options change.
            CheckerOptions changed = options;
            changed.setReuse(parseBoolValue(value.front()));
            store(state, options.flags, changed.flags);
            break;
        }
        case Option::Trace: {
            const int trace = parseIntValue(value);
            if (trace < 0 || trace > 3) throw ProtocolError("Invalid setting for trace option");
            store(state, options.trace, trace);
            break;
        }
        case Option::Normalise:
            store(state, state.normalise, parseBoolValue(value.front()));
            break;
        case Option::ZoneFormat: {
            const int format = parseIntValue(value);
            if (format != 0 && format != 1) throw ProtocolError("Invalid zone format");
            store(state, state.zoneFormat, format);
            break;
        }
        case Option::StoreFlag:
            store(state, state.storeFlag, parseBoolValue(value.front()));
            break;
    }
}

}  // namespace

const OptionRow* lookupOption(const char* name, std::size_t length) {
    const std::string_view word(name, length);
    for (const OptionRow& row : kOptions) {
        if (row.name == word) return &row;
    }
    return nullptr;
}

int parseIntValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isFormattedInputSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t firstDigit = i;
    // Accumulated as a negative number so the most negative int still fits.
    int64_t value = 0;
    constexpr int64_t kLowest = std::numeric_limits<int32_t>::min();
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // The range is checked after each digit, so the value is at most one digit past 32 bits
        // when tested and int64_t cannot overflow, however long the number.
        value = value * 10 - (text[i] - '0');
        // An integer out of range is refused, never wrapped into another
        // valid setting.
        if (value < kLowest) throw ProtocolError("Bad integer value");
        ++i;
    }
    if (i == firstDigit) throw ProtocolError("Bad integer value");
    if (!negative) {
        value = -value;
        // "2147483648" passes the loop, because its negative fits, and is caught here;
        // "-2147483648" skips this branch and is returned.
        if (value > std::numeric_limits<int32_t>::max()) throw ProtocolError("Bad integer value");
    }
    return static_cast<int>(value);
}

// Callers pass just the first character of a value, so "True" and "10" both give true, while
// "true" is refused.
bool parseBoolValue(char first) {
    if (first == '1' || first == 'T') return true;
    if (first == '0' || first == 'F') return false;
    throw ProtocolError("Protocol violation: T, F, 0 or 1 expected");
}

void applyOptionLine(ServerState& state, std::string_view line) {
    if (holdsStrayControl(line)) throw ProtocolError("Syntax error");
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) throw ProtocolError("Syntax error");
    const std::string_view name = line.substr(0, blank);
    // Skips the whole run of blanks, so "order   2" gives the value "2". A line that starts with a
    // blank has an empty name, so " order 2" is ignored as unknown.
    const std::size_t valueStart = line.find_first_not_of(' ', blank);
    if (valueStart == std::string_view::npos) throw ProtocolError("Syntax error");
    const OptionRow* row = lookupOption(name.data(), name.size());
    // The syntax checks come first: "foo 1" is ignored, but "foo" alone is refused.
    if (row == nullptr) return;
    applyOption(state, row->option, line.substr(valueStart));
}

void setOptions(ServerState& state, std::istream& in, std::ostream& out) {
    std::string line;
    // The room for the longest line comes before the block is read, so no
    // line is cut where memory runs out, its rest left to be taken for a
    // command. Without it the block is dropped whole.
    try {
        line.reserve(kRequestLineLimit);
    } catch (const std::bad_alloc&) {
        discardBlockRest(in);
        throw;
    }
    for (;;) {
        const LineLength length = readLine(in, kRequestLineLimit, line);
        if (length == LineLength::Fits && line == ".") {
            out << "ok\n.\n";
            return;
        }
        try {
            // An over-long line cannot be taken apart reliably: refuse it whole.
            if (length == LineLength::TooLong) throw ProtocolError("Syntax error");
            applyOptionLine(state, line);
        } catch (const ProtocolError&) {
            // The lines after the refused one still belong to the block.
            if (length == LineLength::TooLong || !isBlockEndLine(line)) discardBlockRest(in);
            throw;
        }
    }
}

void getOptionsInfo(ServerState&, std::istream&, std::ostream& out) {
    out << "ok\n";
    writeDotStuffed(out, kDescription);
}

std::string_view optionsDescription() {
    return kDescription;
}
