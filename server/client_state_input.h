#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "verifier/model/state_text_reader.h"

// The state texts clients send: lines of at most 98 characters (carriage
// returns dropped), integers as "%d" reads them, and every fault a
// ProtocolError.
//
// It follows the text's structure as lines go by (the locations up to a "."
// line, constraint records each ended by a "." line until a "." line starts
// none, the values up to a "." line), so that after a fault the rest of the
// state text can be read and dropped and no client line is ever taken for
// a command.
class ClientStateInput : public StateTextInput {
  public:
    explicit ClientStateInput(std::istream& in) : in(in) {}

    std::string nextLine() override;
    int32_t toInteger(const std::string& line) override;
    [[noreturn]] void fail(const char* message) override;

    // Reads and drops lines up to the end of the state text or the input.
    void discardRest();

  private:
    enum class Section { Locations, ConstraintStart, InConstraint, Values, Done };

    void follow(const std::string& line);

    std::istream& in;
    Section section = Section::Locations;
};

class System;
class SymbolicState;

// Reads a client's state of the system; on a fault the rest of the text is
// dropped and the ProtocolError passed on.
SymbolicState* readClientState(System& system, std::istream& in);
