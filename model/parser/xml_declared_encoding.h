#pragma once

#include <cstddef>
#include <string_view>

namespace QAMO {

// How a model document can be looked at before libxml2 reads it, by the
// encoding that its first bytes and its declaration give it.
//
// The attribute count (xml_attribute_limit.h) finds markup by its bytes,
// which only works in an encoding in which each byte below 128 stands for
// that ASCII character and for nothing else. A document in such an encoding
// is looked at as it is written; one in any other encoding that libxml2
// reads is converted to UTF-8 first (xml_utf8_conversion.h).
struct DeclaredEncoding {
    enum class Reading {
        // No encoding declared, or one that keeps ASCII characters as they
        // are: UTF-8, ASCII, the ISO-8859 family (also named Latin), the
        // windows-125x and KOI8 families and EUC. A name of these families
        // that libxml2 has no converter for is refused by the reader.
        AsWritten,
        // Any other encoding name: Shift_JIS, Big5, GB18030, ISO-2022-JP,
        // UTF-7 and so on, converted with libxml2's converter, or refused
        // when there is none.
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
