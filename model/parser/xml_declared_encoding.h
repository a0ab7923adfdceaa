#pragma once

#include <cstddef>
#include <string_view>

namespace QAMO {

// How a model document can be looked at before libxml2 reads it, by the
// encoding that its first bytes and its declaration give it.
//
// The attribute count (xml_attribute_limit.h) finds markup by its bytes,
// which only works in an encoding in which each byte below 128 stands for
// that ASCII character and for nothing else; and libxml2, left to read an
// encoding it needs a converter for, chooses the converter by the memory
// left. A document in an encoding that libxml2 reads by itself is looked at
// as it is written; one in any other encoding is converted to UTF-8 first
// (xml_utf8_conversion.h), and libxml2 reads the UTF-8 text.
struct DeclaredEncoding {
    enum class Reading {
        // No encoding declared, or one that libxml2 reads without a
        // converter: UTF-8, ASCII and ISO-8859-1 (by these names).
        AsWritten,
        // Any other encoding name: Shift_JIS, ISO-8859-7, windows-1252,
        // LATIN-GREEK, UTF-7 and so on, converted, or refused when no
        // converter knows it.
        Converted,
        // No document libxml2 could read: a first four bytes that libxml2
        // takes for EBCDIC, an encoding name that is no name (empty, or with
        // characters other than letters, digits, ".", "_" and "-" after a
        // first letter), or UTF-16 declared in a text that, free of NUL
        // bytes, cannot be UTF-16 (libxml2 keeps reading it as UTF-8).
        Unsupported,
    };

    Reading reading = Reading::AsWritten;
    // The declared name (Converted).
    std::string_view name;
    // Just past the name's closing quote: libxml2 reads the declaration up
    // to there as it is written, and converts what follows (Converted).
    std::size_t end = 0;
};

// The encoding of `document`, whose declaration, if any, comes first (after
// a UTF-8 byte order mark). A declaration that is not written as one is
// left to libxml2, which refuses it.
DeclaredEncoding declaredEncoding(std::string_view document);

}  // namespace QAMO
