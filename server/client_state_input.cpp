#include "server/client_state_input.h"

#include <algorithm>

#include "server/client_input.h"
#include "server/option_commands.h"
#include "server/protocol_error.h"

std::string ClientStateInput::nextLine() {
    std::string line;
    readLine(in, kRequestLineLimit, line);
    std::erase(line, '\r');
    follow(line);
    return line;
}

int32_t ClientStateInput::toInteger(const std::string& line) {
    return parseIntValue(line);
}

void ClientStateInput::fail(const char* message) {
    throw ProtocolError("%s", message);
}

void ClientStateInput::follow(const std::string& line) {
    const bool dot = line == ".";
    switch (section) {
        case Section::Locations:
            if (dot) section = Section::ConstraintStart;
            break;
        case Section::ConstraintStart:
            section = dot ? Section::Values : Section::InConstraint;
            break;
        case Section::InConstraint:
            if (dot) section = Section::ConstraintStart;
            break;
        case Section::Values:
            if (dot) section = Section::Done;
            break;
        case Section::Done:
            break;
    }
}

void ClientStateInput::discardRest() {
    while (section != Section::Done && !inputEnded(in)) nextLine();
}

SymbolicState* readClientState(System& system, std::istream& in) {
    ClientStateInput input(in);
    try {
        return readStateText(system, input);
    } catch (const ProtocolError&) {
        input.discardRest();
        throw;
    }
}
