#pragma once

#include <cstddef>
#include <string_view>

#include "model/parser/xml_declared_encoding.h"

struct _xmlBuffer;

namespace QAMO {

class XMLFaults;

// The longest part of a document that is converted: libxml2 sizes its
// buffers in int, and a text in UTF-8 can take three times the bytes of
// the same text in another encoding. A document beyond it is one that
// libxml2 could not be given.
inline constexpr std::size_t kXMLConvertibleLength = 512u << 20;

// A model document in an encoding that the attribute count cannot read as
// it is written (DeclaredEncoding::Reading::Converted), converted to UTF-8
// with the converter libxml2 takes for its declared encoding: the C
// library's or the Unicode library's, so that the encodings read are the
// ones libxml2 reads. As libxml2 does, the document is taken as it is
// written up to the end of the encoding's name in its declaration and
// converted from there on. Every line end stays a line end, so a line of
// the text is the same line of the document.
//
// A document with a byte sequence that is invalid in its encoding is
// converted up to that sequence. libxml2, reading the document itself,
// stops where its converter meets the same sequence: the text converted is
// all that it reads of the document.
class UTF8Conversion {
  public:
    // Converts `document` while `faults` watches libxml2's allocations.
    // Throws UnsupportedEncoding when no converter knows the encoding, and
    // std::bad_alloc when the converter or the text could not be allocated;
    // nothing is allocated after such a failure.
    UTF8Conversion(std::string_view document, const DeclaredEncoding& encoding,
                   const XMLFaults& faults);
    ~UTF8Conversion();
    UTF8Conversion(const UTF8Conversion&) = delete;
    UTF8Conversion& operator=(const UTF8Conversion&) = delete;

    // The text in UTF-8: the whole document, or what comes before its first
    // invalid sequence.
    std::string_view text() const;

    // False when an invalid sequence ended the conversion early.
    bool complete() const { return whole; }

  private:
    _xmlBuffer* converted;
    bool whole = false;
};

}  // namespace QAMO
