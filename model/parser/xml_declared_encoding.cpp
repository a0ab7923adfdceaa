#include "model/parser/xml_declared_encoding.h"

#include <algorithm>
#include <optional>

namespace QAMO {

namespace {

using std::string_view;
constexpr size_t npos = string_view::npos;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool startsWithIgnoringCase(string_view text, string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                      [](char p, char t) { return p == upper(t); });
}

bool isIgnoringCase(string_view text, string_view name) {
    return text.size() == name.size() && startsWithIgnoringCase(text, name);
}

// The quoted value of the encoding declaration at the start of `text`, or
// nothing when it declares none.
std::optional<string_view> encodingValue(string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (text.size() < 6 || text.substr(0, 5) != "<?xml" || !isBlank(text[5])) return {};
    const string_view declaration = text.substr(0, text.find("?>"));
    size_t i = declaration.find("encoding");
    if (i == npos) return {};
    i += 8;
    while (i < declaration.size() && isBlank(declaration[i])) ++i;
    if (i == declaration.size() || declaration[i] != '=') return {};
    ++i;
    while (i < declaration.size() && isBlank(declaration[i])) ++i;
    if (i == declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return {};
    const size_t close = declaration.find(declaration[i], i + 1);
    if (close == npos) return {};
    return declaration.substr(i + 1, close - i - 1);
}

// An encoding name as XML writes one: a letter, then letters, digits, ".",
// "_" and "-". libxml2 stops reading a name at any other character and
// refuses the declaration as broken; converter suffixes such as "//TRANSLIT"
// never name an encoding.
bool isEncodingName(string_view name) {
    if (name.empty() || !isLetter(name[0])) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    });
}

// The encodings libxml2 reads without a converter: its parser reads UTF-8
// itself, and it has converters of its own for these names only. Every other
// name it looks up in the C library and then in the Unicode library.
bool readByLibxml2(string_view name) {
    for (const string_view plain : {"UTF-8", "UTF8", "US-ASCII", "ASCII", "ISO-8859-1"}) {
        if (isIgnoringCase(name, plain)) return true;
    }
    return false;
}

}  // namespace

DeclaredEncoding declaredEncoding(string_view document) {
    using Reading = DeclaredEncoding::Reading;
    // libxml2 takes a document that begins with these bytes for EBCDIC.
    if (document.substr(0, 4) == "\x4C\x6F\xA7\x94") return {Reading::Unsupported, {}, 0};
    const std::optional<string_view> value = encodingValue(document);
    if (!value) return {Reading::AsWritten, {}, 0};
    const string_view name = *value;
    if (!isEncodingName(name) || isIgnoringCase(name, "UTF-16") || isIgnoringCase(name, "UTF16")) {
        return {Reading::Unsupported, {}, 0};
    }
    if (readByLibxml2(name)) return {Reading::AsWritten, {}, 0};
    const size_t end = static_cast<size_t>(name.data() - document.data()) + name.size() + 1;
    return {Reading::Converted, name, end};
}

}  // namespace QAMO
