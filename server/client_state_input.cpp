#include "server/client_state_input.h"

#include "server/client_input.h"
#include "server/option_commands.h"
#include "server/protocol_error.h"
#include "server/state_text_resync.h"

std::string ClientStateInput::nextLine() {
    std::string line;
    // The room for the longest line comes before any of it is read: memory
    // that runs out leaves the line unread, and the text where the progress
    // says it stands.
    line.reserve(kRequestLineLimit);
    const LineLength length = readLineWithoutCarriageReturns(in, kRequestLineLimit, line);
    progress_.follow(line);
    // The cut line would stand for another value: refused whole, as an
    // over-long option line is. So is a line with a NUL or another control
    // character, which would otherwise be read as the value before it.
    if (length == LineLength::TooLong || holdsStrayControl(line)) fail("Syntax error");
    return line;
}

int32_t ClientStateInput::toInteger(const std::string& line) {
    return parseIntValue(line);
}

void ClientStateInput::fail(const char* message) {
    throw ProtocolError("%s", message);
}

SymbolicState* readClientState(System& system, std::istream& in, StateTextResync& resync) {
    ClientStateInput input(in);
    try {
        return readStateText(system, input);
    } catch (const ProtocolError&) {
        // Every refusal comes once its line was taken.
        resync.startAfterRefusal(input.progress());
        throw;
    } catch (...) {
        // Memory ran out between two lines, none of them refused yet.
        resync.startBeforeRefusal(input.progress());
        throw;
    }
}
