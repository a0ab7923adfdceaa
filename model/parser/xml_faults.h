#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "model/parser/xml_memory.h"

struct _xmlError;
struct _xmlTextReader;

namespace QAMO {

// A document in an encoding that libxml2 found no converter for.
class UnsupportedEncoding : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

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
// the general message. Whatever libxml2 reports, a document that it could
// not read because one of its allocations failed is refused as out of
// memory.
class XMLFaults {
  public:
    XMLFaults();
    ~XMLFaults();
    XMLFaults(const XMLFaults&) = delete;
    XMLFaults& operator=(const XMLFaults&) = delete;

    void attach(_xmlTextReader* reader);

    // Throws the error for a document libxml2 could not read on: std::bad_alloc
    // when libxml2 ran out of memory, else std::runtime_error with the message
    // of the first fault kept (UnsupportedEncoding for an encoding without a
    // converter), or "Unexpected end of XML document".
    [[noreturn]] void raise() const;

    // Throws std::bad_alloc when an allocation of libxml2 (or of the library
    // that converts encodings for it) failed: what libxml2 handed out since
    // may lack what it could not allocate.
    void checkMemory() const {
        if (allocations.failed()) throw std::bad_alloc();
    }

  private:
    using GenericHandler = void (*)(void* context, const char* format, ...);
    using StructuredHandler = void (*)(void* context, _xmlError* error);

    static void record(void* context, _xmlError* error);
    static void ignore(void* context, const char* format, ...);

    XMLAllocationWatch allocations;
    std::string message;
    bool outOfMemory = false;
    bool unsupportedEncoding = false;

    void* previousGenericContext;
    GenericHandler previousGeneric;
    void* previousStructuredContext;
    StructuredHandler previousStructured;
};

}  // namespace QAMO
