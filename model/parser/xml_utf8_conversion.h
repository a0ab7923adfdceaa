#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/parser/xml_declared_encoding.h"

namespace QAMO {

class XMLFaults;

// The longest part of a document that is converted: libxml2 sizes its
// buffers in int, and a text in UTF-8 can take three times the bytes of
// the same text in another encoding. A document beyond it is one that
// libxml2 could not be given.
inline constexpr std::size_t kXMLConvertibleLength = 512u << 20;

// A model document in an encoding that libxml2 would need a converter for
// (DeclaredEncoding::Reading::Converted), converted to UTF-8 by a converter
// that the server opens itself, so that libxml2 never chooses one: left to
// choose, it took the Unicode library's converter where the C library's
// could not be loaded for want of address space, and that converter
// replaces invalid bytes where the C library's stops at them. The converter
// is the C library's for every name the C library knows and the Unicode
// library's for the others; which one a name gets never depends on the
// memory left, only whether it can be had.
//
// As libxml2 does, the document is taken as it is written up to the end of
// the encoding's name in its declaration and converted from there on. Every
// line end stays a line end, so a line of the text is the same line of the
// document; an encoding that does not read the line end the server's
// protocol ends lines with as a line end (EBCDIC, UTF-16 and UTF-32 among
// them) cannot hold a document sent over it, and is unsupported.
class UTF8Conversion {
  public:
    // Converts `document` while `faults` watches the Unicode library's
    // allocations. Throws UnsupportedEncoding when no converter knows the
    // encoding or it cannot hold a line end, and std::bad_alloc when the
    // converter or the text could not be had for want of memory; nothing
    // is allocated after such a failure.
    UTF8Conversion(std::string_view document, const DeclaredEncoding& encoding,
                   const XMLFaults& faults);

    // The text in UTF-8: the whole document, or what comes before its first
    // sequence that is no character in its encoding (a character cut short
    // by the end of the document included).
    std::string_view text() const { return converted; }

    // False when such a sequence ended the conversion early.
    bool complete() const { return whole; }

  private:
    std::string converted;
    bool whole = false;
};

// Reads the C library's table of converters, as its first conversion
// would: later conversions find their converters in the table whatever the
// memory left then. The server calls it when it starts; std::bad_alloc
// when there is no room to read the table.
void prepareConverters();

}  // namespace QAMO
