#pragma once

#include <string>

struct _xmlError;
struct _xmlTextReader;

namespace QAMO {

// Collects what libxml2 reports while one document is read, so that nothing
// reaches standard error: from construction to destruction it is libxml2's
// error handler on the calling thread (the previous handlers come back
// afterwards), and `attach` makes it the handler of a pull reader too.
//
// libxml2 stops at the first fault that breaks the document. The faults a
// client can act on (a text, name or piece of markup beyond libxml2's
// limits, an invalid character, an entity reference that cannot be read, an
// encoding without a converter) are kept with their line so the document
// can be refused with a message saying what is wrong; any other fault keeps
// the general message.
class XMLFaults {
  public:
    XMLFaults();
    ~XMLFaults();
    XMLFaults(const XMLFaults&) = delete;
    XMLFaults& operator=(const XMLFaults&) = delete;

    void attach(_xmlTextReader* reader);

    // Throws the error for a document libxml2 could not read on: std::bad_alloc
    // when libxml2 ran out of memory, else std::runtime_error with the message
    // of the first fault kept, or "Unexpected end of XML document".
    [[noreturn]] void raise() const;

  private:
    using GenericHandler = void (*)(void* context, const char* format, ...);
    using StructuredHandler = void (*)(void* context, _xmlError* error);

    static void record(void* context, _xmlError* error);
    static void ignore(void* context, const char* format, ...);

    std::string message;
    bool outOfMemory = false;

    void* previousGenericContext;
    GenericHandler previousGeneric;
    void* previousStructuredContext;
    StructuredHandler previousStructured;
};

}  // namespace QAMO
