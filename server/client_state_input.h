#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "server/state_text_progress.h"
#include "verifier/model/state_text_reader.h"

class StateTextResync;

// The state texts clients send: lines of at most 98 characters (carriage
// returns dropped; a longer line is refused, never cut), integers as "%d"
// reads them, and every fault a ProtocolError. It follows the text's
// structure as lines go by, so that after a fault the rest of the text can be
// told apart from the commands after it.
class ClientStateInput : public StateTextInput {
  public:
    explicit ClientStateInput(std::istream& in) : in(in) {}

    std::string nextLine() override;
    int32_t toInteger(const std::string& line) override;
    [[noreturn]] void fail(const char* message) override;

    const StateTextProgress& progress() const { return progress_; }

  private:
    std::istream& in;
    StateTextProgress progress_;
};

class System;
class SymbolicState;

// Reads a client's state of the system. On a fault nothing more is read: the
// ProtocolError, or the failure of memory, is passed on at once and `resync`
// drops the rest of the text as the command loop meets it.
SymbolicState* readClientState(System& system, std::istream& in, StateTextResync& resync);
