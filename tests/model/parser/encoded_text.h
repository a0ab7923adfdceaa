#pragma once

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace QAMO::testing {

// `text`, written in UTF-8, as the C library's converter writes it in
// `encoding`, ending in the encoding's initial state. Throws when the
// encoding has no converter or lacks a character of the text.
inline std::string encodedIn(const std::string& encoding, const std::string& text) {
    const iconv_t converter = iconv_open(encoding.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("no converter to " + encoding);
    }
    std::string bytes(4 * text.size() + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = bytes.data();
    size_t outLeft = bytes.size();
    size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    if (result != static_cast<size_t>(-1))
        result = iconv(converter, nullptr, nullptr, &out, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1)) throw std::runtime_error("cannot write in " + encoding);
    bytes.resize(bytes.size() - outLeft);
    return bytes;
}

}  // namespace QAMO::testing
