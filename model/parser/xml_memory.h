#pragma once

namespace QAMO {

// libxml2 and the Unicode library it takes its converters from allocate
// through operator new, like everything else in the server: a failure of
// theirs is then seen, and a document that libxml2 could not read for want
// of memory is answered as out of memory instead of as a fault of the
// document (an encoding with no converter, a reader that cannot be made).
//
// Routes their allocations, initialises libxml2 and has the C library read
// its table of converters (xml_utf8_conversion.h), once; later calls do
// nothing. It must come before either library allocates anything, so the
// server calls it at start (std::bad_alloc when the initialisation ran out
// of memory), and every reading of a document calls it first.
void prepareXMLLibraries();

// Routes the Unicode library's allocations again after it was reset
// (a reset gives it back the C library's allocator).
void routeUnicodeAllocations();

// While a document is read: from construction on, the first allocation of
// the two libraries that fails is noted, and every later one is refused
// without asking for memory, until destruction. Nothing then allocates
// after the failure, and libxml2 ends the reading on its own way out.
// One document at a time per thread.
class XMLAllocationWatch {
  public:
    XMLAllocationWatch();
    ~XMLAllocationWatch();
    XMLAllocationWatch(const XMLAllocationWatch&) = delete;
    XMLAllocationWatch& operator=(const XMLAllocationWatch&) = delete;

    // An allocation of the libraries failed since construction.
    bool failed() const;
    // An allocation made for them elsewhere (in a handler they call) failed:
    // taken as theirs.
    void noteFailure();
};

}  // namespace QAMO
