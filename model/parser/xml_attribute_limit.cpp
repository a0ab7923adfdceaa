#include "model/parser/xml_attribute_limit.h"

#include <algorithm>
#include <boost/format.hpp>
#include <cstdint>
#include <optional>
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

// Just past a declaration outside a document type (which libxml2 refuses)
// that starts at `from`: at its first ">" outside literals, comments and
// processing instructions, which may hold any character.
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

// Where a document is refused: the offset of the "<" of the markup at fault
// and the message, "%1%" standing for its line and "%2%" for `limit`.
struct Refusal {
    size_t at;
    const char* message;
    size_t limit = 0;
};

constexpr const char* kCrowdedElement =
    "Element with more than %2% attributes in XML document at line %1%";
constexpr const char* kAttributeDefault =
    "Unsupported attribute default in XML document at line %1%";
constexpr const char* kAttributeDeclaration =
    "Unsupported attribute declaration in XML document at line %1%";
constexpr const char* kLongInternalSubset =
    "Internal subset longer than %2% bytes in XML document at line %1%";
constexpr const char* kMarkupEntity = "Unsupported entity with markup in XML document at line %1%";

// The end of the declaration of an internal subset whose "<" is at `from`:
// just past its first ">" outside literals, or at a "<" outside literals,
// which starts the next piece of markup when a declaration is never closed.
size_t endOfDeclaration(string_view text, size_t from) {
    size_t i = from + 1;
    for (;;) {
        const size_t at = findAny<'"', '\'', '<', '>'>(text, i);
        if (at == npos) return text.size();
        if (text[at] == '<') return at;
        if (text[at] == '>') return at + 1;
        i = pastQuoted(text, at);
    }
}

// The character a character reference stands for, its "&#" at `from`;
// anything beyond the code points counts as one beyond them.
uint32_t referencedCharacter(string_view text, size_t from) {
    constexpr uint32_t kBeyond = 0x110000;
    size_t i = from + 2;
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex) ++i;
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            break;
        }
        value = std::min(kBeyond, value * (hex ? 16 : 10) + digit);
    }
    return value;
}

// A literal holds markup when it holds a "<", written or as a character
// reference (which an entity's value has replaced before the entity is
// used). Other references cannot give one: a reference to another entity
// brings that entity's value, which is checked where it is declared, and
// "&#38;#60;" becomes a reference that reads as a character, not markup.
bool holdsMarkup(string_view literal) {
    for (size_t i = literal.find_first_of("<&"); i != npos;
         i = literal.find_first_of("<&", i + 1)) {
        if (literal[i] == '<') return true;
        if (literal.compare(i, 2, "&#") == 0 && referencedCharacter(literal, i) == '<') return true;
    }
    return false;
}

// The message for a declaration that libxml2 would act on behind the
// attribute count's back, or spend time on out of proportion to its length,
// or nullptr. An
// attribute default would be added to the start tags of its element; the
// only literals of an attribute-list declaration are defaults. Without one,
// the declaration is still refused: ID attributes and enumerated values are
// each compared with every one declared before. An entity holding markup
// would be parsed as elements where it is referenced, with attributes the
// count never sees. Every literal of an entity declaration is looked at,
// its value and, more strictly than needed, its identifiers too.
const char* refusalOf(string_view declaration) {
    if (declaration.substr(0, 9) == "<!ATTLIST") {
        return declaration.find_first_of("\"'") == npos ? kAttributeDeclaration
                                                        : kAttributeDefault;
    }
    if (declaration.substr(0, 8) != "<!ENTITY") return nullptr;
    for (size_t at = findAny<'"', '\''>(declaration, 8); at != npos;) {
        const size_t end = pastQuoted(declaration, at);
        if (holdsMarkup(declaration.substr(at + 1, end - at - 1))) return kMarkupEntity;
        at = findAny<'"', '\''>(declaration, end);
    }
    return nullptr;
}

// Just past the internal subset whose "[" is just before `from` and the ">"
// that closes the document type, whose "<" is at `type`, after it. Its
// declarations are looked at one by one; `refusal` gets the first one
// refused, or the document type when the subset runs on beyond its limit
// before one is, and the scan stops there.
size_t pastInternalSubset(string_view text, size_t type, size_t from,
                          std::optional<Refusal>& refusal) {
    size_t i = from;
    for (;;) {
        const size_t at = findAny<'<', ']'>(text, i);
        if ((at == npos ? text.size() : at) - from > kXMLInternalSubsetLimit) {
            refusal = Refusal{type, kLongInternalSubset, kXMLInternalSubsetLimit};
            return text.size();
        }
        if (at == npos) return text.size();
        if (text[at] == ']') return past(text, at + 1, ">");
        if (text.compare(at, 4, "<!--") == 0) {
            i = past(text, at + 4, "-->");
        } else if (text.compare(at, 2, "<?") == 0) {
            i = past(text, at + 2, "?>");
        } else {
            i = endOfDeclaration(text, at);
            if (const char* message = refusalOf(text.substr(at, i - at))) {
                refusal = Refusal{at, message};
                return i;
            }
        }
    }
}

// Just past the document type declaration whose "<" is at `from`, its
// internal subset included.
size_t pastDocumentType(string_view text, size_t from, std::optional<Refusal>& refusal) {
    size_t i = from + 9;
    for (;;) {
        const size_t at = findAny<'"', '\'', '[', '>'>(text, i);
        if (at == npos) return text.size();
        if (text[at] == '>') return at + 1;
        if (text[at] == '[') return pastInternalSubset(text, from, at + 1, refusal);
        i = pastQuoted(text, at);
    }
}

// The first start tag with more than kXMLAttributeLimit attributes or
// declaration of the internal subset that could add attributes uncounted.
std::optional<Refusal> findRefusal(string_view text) {
    std::optional<Refusal> refusal;
    size_t i = 0;
    while (!refusal) {
        const size_t at = text.find('<', i);
        if (at == npos) break;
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
                } else if (text.compare(at, 9, "<!DOCTYPE") == 0) {
                    i = pastDocumentType(text, at, refusal);
                } else {
                    i = pastDeclaration(text, at);
                }
                break;
            default:
                if (countAttributes(text, at, i) > kXMLAttributeLimit) {
                    refusal = Refusal{at, kCrowdedElement, kXMLAttributeLimit};
                }
                break;
        }
    }
    return refusal;
}

}  // namespace

void checkAttributeCounts(const char* text, std::size_t length) {
    const string_view document(text, length);
    const std::optional<Refusal> refusal = findRefusal(document);
    if (!refusal) return;
    const auto line = 1 + std::count(document.begin(), document.begin() + refusal->at, '\n');
    boost::format message(refusal->message);
    // Only some messages name the limit.
    message.exceptions(boost::io::all_error_bits ^ boost::io::too_many_args_bit);
    throw std::runtime_error((message % line % refusal->limit).str());
}

}  // namespace QAMO
