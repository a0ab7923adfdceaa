#include "model/parser/xml_attribute_limit.h"

#include <algorithm>
#include <boost/format.hpp>
#include <stdexcept>
#include <string_view>

namespace QAMO {

namespace {

using std::string_view;
constexpr size_t npos = string_view::npos;

// Just past the first `terminator` at or after `from`; the end of the text
// when there is none (the document is cut short, which libxml2 reports).
size_t past(string_view text, size_t from, string_view terminator) {
    const size_t at = terminator.size() == 1 ? text.find(terminator[0], from)
                                             : text.find(terminator, from);
    return at == npos ? text.size() : at + terminator.size();
}

// The first of the bytes `Cs` at or after `from`; npos when there is none.
template <char... Cs>
size_t findAny(string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (((text[i] == Cs) || ...)) return i;
    }
    return npos;
}

// Just past the quoted text whose opening quote is at `from`.
size_t pastQuoted(string_view text, size_t from) {
    return past(text, from + 1, text.substr(from, 1));
}

// Just past the declaration (a document type or a declaration of its
// internal subset) that starts at `from`: at its first ">" outside literals,
// comments and processing instructions, which may hold any character. The
// declarations inside a subset are then passed over one by one, and its
// closing "]>" is text between them.
size_t pastDeclaration(string_view text, size_t from) {
    size_t i = from + 2;
    for (;;) {
        const size_t at = findAny<'"', '\'', '<', '>'>(text, i);
        if (at == npos) return text.size();
        if (text[at] == '>') return at + 1;
        if (text[at] != '<') {
            i = pastQuoted(text, at);
        } else if (text.compare(at, 4, "<!--") == 0) {
            i = past(text, at + 4, "-->");
        } else if (text.compare(at, 2, "<?") == 0) {
            i = past(text, at + 2, "?>");
        } else {
            i = at + 1;
        }
    }
}

// The attributes of the start tag whose "<" is at `from`, counted up to one
// beyond the limit; `end` is set to where the scan goes on. A "<" outside
// the values ends a tag that was never closed.
size_t countAttributes(string_view text, size_t from, size_t& end) {
    size_t count = 0;
    size_t i = from + 1;
    for (;;) {
        const size_t at = findAny<'"', '\'', '<', '>'>(text, i);
        if (at == npos || text[at] == '<') {
            end = at == npos ? text.size() : at;
            return count;
        }
        if (text[at] == '>') {
            end = at + 1;
            return count;
        }
        if (++count > kXMLAttributeLimit) return count;
        i = pastQuoted(text, at);
    }
}

// The offset of the "<" of the first start tag with more than
// kXMLAttributeLimit attributes; npos when there is none.
size_t findCrowdedElement(string_view text) {
    size_t i = 0;
    for (;;) {
        const size_t at = text.find('<', i);
        if (at == npos) return npos;
        switch (at + 1 < text.size() ? text[at + 1] : '\0') {
            case '/':
                i = past(text, at + 2, ">");
                break;
            case '?':
                i = past(text, at + 2, "?>");
                break;
            case '!':
                if (text.compare(at, 4, "<!--") == 0) {
                    i = past(text, at + 4, "-->");
                } else if (text.compare(at, 9, "<![CDATA[") == 0) {
                    i = past(text, at + 9, "]]>");
                } else {
                    i = pastDeclaration(text, at);
                }
                break;
            default:
                if (countAttributes(text, at, i) > kXMLAttributeLimit) return at;
                break;
        }
    }
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool startsWithIgnoringCase(string_view text, string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return p == upper(t); });
}

// The value of the encoding declaration at the start of the document, or
// an empty view when it declares none.
string_view declaredEncoding(string_view text) {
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

bool isASCIICompatible(string_view text) {
    // libxml2 takes a document that begins with these bytes for EBCDIC.
    if (text.substr(0, 4) == "\x4C\x6F\xA7\x94") return false;
    const string_view encoding = declaredEncoding(text);
    if (encoding.empty()) return true;
    for (const string_view name : {"UTF-8", "UTF8", "US-ASCII", "ASCII"}) {
        if (encoding.size() == name.size() && startsWithIgnoringCase(encoding, name)) return true;
    }
    for (const string_view family : {"ISO-8859-", "ISO8859-", "ISO_8859-", "ISO-LATIN-", "LATIN",
                                     "WINDOWS-125", "CP125", "KOI8-", "EUC-"}) {
        if (startsWithIgnoringCase(encoding, family)) return true;
    }
    return false;
}

}  // namespace

void checkAttributeCounts(const char* text, std::size_t length) {
    const string_view document(text, length);
    if (!isASCIICompatible(document)) {
        throw std::runtime_error("Unsupported encoding in XML document at line 1");
    }
    const size_t crowded = findCrowdedElement(document);
    if (crowded == npos) return;
    const auto line = 1 + std::count(document.begin(), document.begin() + crowded, '\n');
    throw std::runtime_error(
        (boost::format("Element with more than %2% attributes in XML document at line %1%") %
         line % kXMLAttributeLimit)
            .str());
}

}  // namespace QAMO
