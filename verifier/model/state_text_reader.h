#ifndef TESSEL_VERIFIER_MODEL_STATE_TEXT_READER_H
#define TESSEL_VERIFIER_MODEL_STATE_TEXT_READER_H

// Reading a state text (as SymbolicState::print writes it) back into a
// symbolic state of a System. The lines come from a StateTextInput, which
// also decides how integers are parsed and how a bad text is reported, so
// that the server can read the client's lines with its own limits and raise
// its own protocol errors.
//
// Besides the structure, the reader checks what would make the state unsafe
// to explore: bounds whose constant is 2^28 or more in magnitude are "Bad
// constraint", and a zone that is empty once closed (diagonal and lower
// bounds taken as at least as tight as the non-negative clocks) is "Empty
// zone in state".

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>

class SymbolicState;
class System;

class StateTextInput {
  public:
    virtual ~StateTextInput() = default;
    // The next line without its line end (and without carriage returns).
    virtual std::string nextLine() = 0;
    // The integer a line holds; reports "Bad integer value" through fail when
    // it holds none.
    virtual int32_t toInteger(const std::string& line) = 0;
    // Ends the reading with the message; never returns.
    [[noreturn]] virtual void fail(const char* message) = 0;
};

// A fresh state of the system filled from the text; on failure the state is
// released before the input's error leaves. Hidden meta variables, which the
// text never carries, get their initial values; the trace id is -1 and the
// store flag 0.
SymbolicState* readStateText(System& system, StateTextInput& input);

// The message of a bad state text read through StreamStateTextInput.
class StateTextError : public std::runtime_error {
  public:
    explicit StateTextError(const char* message) : std::runtime_error(message) {}
};

// Lines from a stream; integers as sscanf's "%d" reads them (leading blanks,
// a sign, digits; the rest of the line ignored), refusing values outside 32
// bits; failures raise StateTextError.
class StreamStateTextInput : public StateTextInput {
  public:
    explicit StreamStateTextInput(std::istream& in) : in(in) {}

    std::string nextLine() override;
    int32_t toInteger(const std::string& line) override;
    [[noreturn]] void fail(const char* message) override;

  private:
    std::istream& in;
};

#endif
