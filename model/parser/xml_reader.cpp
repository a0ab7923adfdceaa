#include "model/parser/xml_reader.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <boost/format.hpp>
#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "model/parser/keyword_table.h"
#include "model/parser/parser.h"
#include "model/parser/parser_builder.h"
#include "model/parser/text_positions.h"
#include "model/parser/unicode_data.h"
#include "model/parser/xml_attribute_limit.h"
#include "model/parser/xml_declared_encoding.h"
#include "model/parser/xml_faults.h"
#include "model/parser/xml_memory.h"
#include "model/parser/xml_utf8_conversion.h"
#include "model/type_exception.h"

namespace QAMO {

namespace {

// Keyword vocabularies refused as names: the old syntax (1) and the query
// language (4). Words only the new syntax reserves are fine as names.
constexpr int REFUSED_KEYWORDS = SYNTAX_OLD | SYNTAX_PROPERTY;

// Builder messages are cut like every printf-style report.
constexpr size_t MESSAGE_LIMIT = 255;

struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlString = std::unique_ptr<xmlChar, XmlFree>;


// A missing attribute and one libxml2 could not copy look alike: the
// latter is out of memory.
XmlString attribute(xmlTextReaderPtr reader, const XMLFaults& faults, const char* name) {
    XmlString value(xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name)));
    faults.checkMemory();
    return value;
}

const char* chars(const XmlString& text) {
    return reinterpret_cast<const char*>(text.get());
}

int32_t labelPart(const char* kind) {
    if (kind == nullptr) return -1;
    if (std::strcmp(kind, "invariant") == 0) return PART_INVARIANT;
    if (std::strcmp(kind, "select") == 0) return PART_SELECT;
    if (std::strcmp(kind, "guard") == 0) return PART_GUARD;
    if (std::strcmp(kind, "synchronisation") == 0) return PART_SYNC;
    if (std::strcmp(kind, "assignment") == 0) return PART_ASSIGNMENT;
    return -1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Checks a template or location name: one identifier between blanks, not a
// keyword. Returns the message to report, or nullptr with `identifier` set.
const char* checkName(const std::string& text, std::string& identifier) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i == text.size()) return "Identifier expected";
    if (!isLetter(text[i]) && text[i] != '_') return "Invalid identifier";
    size_t start = i;
    while (i < text.size() && (isLetter(text[i]) || isDigit(text[i]) || text[i] == '_' ||
                               text[i] == '$' || text[i] == '#')) {
        ++i;
    }
    size_t end = i;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i != text.size()) return "Invalid identifier";
    identifier = text.substr(start, end - start);
    if (isKeyword(identifier.c_str(), REFUSED_KEYWORDS)) return "Keywords are not allowed here";
    return nullptr;
}

bool isOnlyBlanks(const std::string& text) {
    for (char c : text) {
        if (!isBlank(c)) return false;
    }
    return true;
}

// Blanks standing in for markup inside a text: as long as the markup, with
// its line ends, so later positions in the text keep their line and column.
void appendBlanks(std::string& text, const char* markup) {
    for (const char* c = markup; c != nullptr && *c != '\0'; ++c) text += *c == '\n' ? '\n' : ' ';
}

}  // namespace

// The members allocate too (the element levels): the reader is freed
// whatever of the construction fails.
XMLReader::XMLReader(xmlTextReaderPtr reader, ParserBuilder* builder, bool newSyntax,
                     XMLFaults& faults) try
    : reader(reader), builder(builder), newSyntax(newSyntax), faults(faults) {
    faults.attach(reader);
    read();
} catch (...) {
    xmlFreeTextReader(reader);
}

XMLReader::~XMLReader() {
    xmlFreeTextReader(reader);
}

int32_t XMLReader::currentCode() const {
    const xmlChar* name = xmlTextReaderConstLocalName(reader);
    faults.checkMemory();
    int32_t code = lookupXMLElement(reinterpret_cast<const char*>(name));
    if (code < 0) throw std::runtime_error("Unknown tag in XML file");
    return code;
}

// One step of the underlying reader, keeping the element levels in step.
// False when the document has no further node (its end or an XML error).
// With `enter` false an element stepped onto is not yet taken as read: it
// is looked up (and its level opened) only when a later step reads on.
bool XMLReader::advance(bool enter) {
    if (ended) return false;
    enterElement();
    int type = xmlTextReaderNodeType(reader);
    if (type == XML_READER_TYPE_END_ELEMENT ||
        (type == XML_READER_TYPE_ELEMENT && xmlTextReaderIsEmptyElement(reader) == 1)) {
        if (!levels.close(currentCode())) {
            throw std::runtime_error("Invalid nesting in XML document");
        }
    }
    const int result = xmlTextReaderRead(reader);
    faults.checkMemory();
    if (result != 1) {
        ended = true;
        failed = result < 0;
        return false;
    }
    unentered = xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT;
    if (enter) enterElement();
    return true;
}

void XMLReader::enterElement() {
    if (!unentered) return;
    levels.open(currentCode());
    unentered = false;
}

void XMLReader::read() {
    if (!advance()) faults.raise();
}

bool XMLReader::begin(int32_t code, bool nonEmpty) {
    for (;;) {
        enterElement();
        if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT) {
            if (currentCode() != code) return false;
            if (!nonEmpty || xmlTextReaderIsEmptyElement(reader) != 1) return true;
        }
        read();
    }
}

// Called right after the step onto an element's first child. The element has
// a text when character data comes before its end or its first child element;
// comments between its runs of characters do not cut it short. Reading stops
// on the node after the text without reading that node: an element there
// belongs to the next step, and is never looked at when no step follows.
XMLReader::ElementText XMLReader::readText() {
    ElementText result;
    result.path = levels.text();
    bool hasReference = false;
    for (;;) {
        int type = xmlTextReaderNodeType(reader);
        const char* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
        faults.checkMemory();
        if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) {
            result.hasText = true;
            if (value != nullptr) result.text += value;
        } else if (type == XML_READER_TYPE_WHITESPACE ||
                   type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            if (value != nullptr) result.text += value;
        } else if (type == XML_READER_TYPE_COMMENT) {
            appendBlanks(result.text, "<!--");
            appendBlanks(result.text, value);
            appendBlanks(result.text, "-->");
        } else if (type == XML_READER_TYPE_PROCESSING_INSTRUCTION) {
            const char* target = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
            faults.checkMemory();
            appendBlanks(result.text, "<?");
            appendBlanks(result.text, target);
            if (value != nullptr && *value != '\0') appendBlanks(result.text, " ");
            appendBlanks(result.text, value);
            appendBlanks(result.text, "?>");
        } else if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
            // Entities are never substituted; the text goes on behind the
            // reference, and the reference is reported rather than dropped.
            const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
            faults.checkMemory();
            appendBlanks(result.text, "&");
            appendBlanks(result.text, name);
            appendBlanks(result.text, ";");
            hasReference = true;
        } else {
            break;
        }
        // A document that ends here has its text; the missing rest is found by
        // the next step that needs a node. A text cut short by a fault is
        // never parsed: the document is refused at once.
        if (!advance(false)) {
            if (failed) faults.raise();
            break;
        }
    }
    if (hasReference) reportAt(result.path, "Entity references are not supported");
    if (!result.hasText) result.text.clear();
    return result;
}

void XMLReader::readNTA() {
    if (!begin(XML_NTA, true)) throw std::runtime_error("Missing nta element");
    read();
    readDeclaration();
    while (readTemplate()) {
    }
    readInstantiation();
    readSystem();
    builder->done();
}

bool XMLReader::readDeclaration() {
    if (!begin(XML_DECLARATION, true)) return false;
    read();
    ElementText text = readText();
    if (text.hasText) parse(text, PART_DECLARATION);
    return true;
}

bool XMLReader::readTemplate() {
    if (!begin(XML_TEMPLATE, true)) return false;
    std::string path = levels.text(XML_TEMPLATE);
    bool begun = false;
    try {
        read();
        std::string name = readName();
        if (begin(XML_PARAMETER, true)) {
            read();
            ElementText text = readText();
            if (text.hasText) parse(text, PART_PARAMETERS);
        }
        reportAt(path, std::string());
        builder->procBegin(name.c_str());
        begun = true;
        readDeclaration();
        while (readLocation()) {
        }
        reportAt(path, std::string());
        readInit();
        while (readTransition()) {
        }
    } catch (const TypeException& e) {
        report(e.what());
    }
    // A template that was begun is always ended, so its scope never leaks
    // into what follows it.
    if (begun) endTemplate(path);
    return true;
}

void XMLReader::endTemplate(const std::string& path) {
    try {
        reportAt(path, std::string());
        builder->procEnd();
    } catch (const TypeException& e) {
        report(e.what());
    }
}

std::string XMLReader::readName() {
    if (!begin(XML_NAME, true)) return std::string();
    read();
    ElementText text = readText();
    if (!text.hasText) return std::string();
    resetPosition(builder, text.path);
    stepPosition(builder, static_cast<uint32_t>(text.text.size()));
    std::string identifier;
    if (const char* message = checkName(text.text, identifier)) {
        report(message);
        return std::string();
    }
    return identifier;
}

bool XMLReader::readInvariant() {
    if (!begin(XML_LABEL, true)) return false;
    XmlString kind = attribute(reader, faults, "kind");
    read();
    bool isInvariant = labelPart(chars(kind)) == PART_INVARIANT;
    ElementText text = readText();
    return isInvariant && text.hasText && parse(text, PART_INVARIANT) == 0;
}

bool XMLReader::readLocation() {
    if (!begin(XML_LOCATION, false)) return false;
    try {
        std::string path = levels.text(XML_LOCATION);
        XmlString id = attribute(reader, faults, "id");
        read();
        std::string name = readName();
        bool hasInvariant = readInvariant();
        bool urgent = begin(XML_URGENT, false);
        if (urgent) read();
        bool committed = begin(XML_COMMITTED, false);
        if (committed) read();
        bool winning = begin(XML_WINNING, false);
        if (winning) read();
        bool losing = begin(XML_LOSING, false);
        if (losing) read();

        if (isOnlyBlanks(name)) {
            std::string generated(1, '_');
            if (id) generated += chars(id);
            name.swap(generated);
        }
        if (id) {
            names[chars(id)] = name;
        } else {
            // Nothing can refer to such a location; it is declared all the
            // same so that the rest of the template reads as written.
            reportAt(path, "Missing id attribute");
        }

        reportAt(path, std::string());
        builder->procState(name.c_str(), hasInvariant);
        if (committed) builder->procStateCommit(name.c_str());
        if (urgent) builder->procStateUrgent(name.c_str());
        if (winning) builder->procStateWinning(name.c_str());
        if (losing) builder->procStateLosing(name.c_str());
    } catch (const TypeException& e) {
        report(e.what());
    }
    return true;
}

void XMLReader::readInit() {
    if (!begin(XML_INIT, false)) {
        report("Missing initial state");
        return;
    }
    XmlString ref = attribute(reader, faults, "ref");
    if (ref) {
        const std::string& name = lookupReference(chars(ref));
        try {
            builder->procStateInit(name.c_str());
        } catch (const TypeException& e) {
            report(e.what());
        }
    } else {
        report("Missing initial state");
    }
    read();
}

std::string XMLReader::readReference(int32_t code, const char* missing) {
    if (!begin(code, false)) throw std::runtime_error(missing);
    XmlString ref = attribute(reader, faults, "ref");
    std::string name = lookupReference(chars(ref));
    read();
    return name;
}

bool XMLReader::readTransition() {
    if (!begin(XML_TRANSITION, true)) return false;
    std::string path = levels.text(XML_TRANSITION);
    std::string source;
    std::string target;
    bool begun = false;
    try {
        read();
        source = readReference(XML_SOURCE, "Missing source element");
        target = readReference(XML_TARGET, "Missing target element");
        // Faults of the edge itself (an end that is no location of this
        // template) are reported at the transition.
        reportAt(path, std::string());
        builder->procEdgeBegin(source.c_str(), target.c_str(), true);
        begun = true;
        while (readLabel()) {
        }
        while (begin(XML_NAIL, true)) read();
    } catch (const TypeException& e) {
        report(e.what());
    }
    if (begun) {
        try {
            builder->procEdgeEnd(source.c_str(), target.c_str());
        } catch (const TypeException& e) {
            report(e.what());
        }
    }
    return true;
}

bool XMLReader::readLabel() {
    if (!begin(XML_LABEL, true)) return false;
    XmlString kind = attribute(reader, faults, "kind");
    read();
    int32_t part = labelPart(chars(kind));
    ElementText text = readText();
    if (text.hasText && part >= 0) parse(text, part);
    return true;
}

void XMLReader::readInstantiation() {
    if (!begin(XML_INSTANTIATION, false)) return;
    read();
    parse(readText(), PART_INSTANTIATION);
}

void XMLReader::readSystem() {
    if (!begin(XML_SYSTEM, false)) {
        reportAt(levels.text(XML_NTA), "Missing system tag");
        return;
    }
    read();
    parse(readText(), PART_SYSTEM);
}

int XMLReader::parse(const ElementText& text, int part) {
    return parseText(text.text.c_str(), builder, newSyntax, part, text.path);
}

const std::string& XMLReader::lookupReference(const char* ref) const {
    if (ref != nullptr) {
        auto it = names.find(ref);
        if (it != names.end()) return it->second;
    }
    throw std::runtime_error("Missing reference");
}

// Makes `path` the current text with a one-character range, then reports
// `message` there (nothing when it is empty).
void XMLReader::reportAt(const std::string& path, const std::string& message) {
    resetPosition(builder, path);
    stepPosition(builder, 1);
    if (!message.empty()) report(message);
}

void XMLReader::report(const std::string& message) {
    builder->handleError(message.substr(0, MESSAGE_LIMIT).c_str());
}

namespace {

int readDocument(xmlTextReaderPtr reader, ParserBuilder* builder, bool newSyntax,
                 XMLFaults& faults) {
    if (reader == nullptr) {
        // Creating the reader failed for want of memory, or the file is not there.
        faults.checkMemory();
        return -1;
    }
    XMLReader document(reader, builder, newSyntax, faults);
    document.readNTA();
    faults.checkMemory();
    return 0;
}

// Reads a document from a file with `read`, and once more when its encoding
// had no converter only because the Unicode library's data was not in place
// yet. The encoding is taken from the document's first line, so nothing of
// the document has reached the builder when that fault ends the first
// reading. (A document from a file is read with libxml2's own converters:
// files come from the program's user, never from a client.)
template <typename Read>
int readWithUnicodeData(Read read) {
    prepareXMLLibraries();
    try {
        XMLFaults faults;
        return read(faults);
    } catch (const UnsupportedEncoding&) {
        if (!provideUnicodeData()) throw;
    }
    XMLFaults faults;
    return read(faults);
}

// No entity substitution, no DTD loading, no network: a document is read as
// the text it is, whatever it declares. libxml2 reports nothing itself
// (XMLFaults takes its reports): a document it cannot parse ends the reading
// with our own message, and the server's standard error is not the client's
// to fill.
//
// The option for huge documents stays off on purpose: libxml2's limits on a
// single text, name or piece of markup (comment, CDATA section, attribute
// value), on nesting and on entity expansion bound what a hostile document
// can make the server hold, while a model only ever needs a fraction of them.
// A document beyond them is refused with a message naming the limit.
constexpr int QUIET = XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
constexpr int BUFFER_OPTIONS = XML_PARSE_NOCDATA | XML_PARSE_NONET | QUIET;
constexpr int FILE_OPTIONS = XML_PARSE_NOCDATA | XML_PARSE_NOBLANKS | XML_PARSE_NONET | QUIET;

// The message is the one libxml2's own invalid characters get.
void refuseNulBytes(const char* text, size_t length) {
    const char* nul = static_cast<const char*>(std::memchr(text, '\0', length));
    if (nul == nullptr) return;
    const auto line = 1 + std::count(text, nul, '\n');
    throw std::runtime_error(
        (boost::format("Invalid character in XML document at line %1%") % line).str());
}

}  // namespace

int readXMLBuffer(const char* text, ParserBuilder* builder, bool newSyntax) {
    if (text == nullptr) return -1;
    return readXMLBuffer(text, std::strlen(text), builder, newSyntax);
}

int readXMLBuffer(const char* text, size_t length, ParserBuilder* builder, bool newSyntax) {
    if (text == nullptr || length > static_cast<size_t>(INT_MAX)) return -1;
    refuseNulBytes(text, length);
    const std::string_view document(text, length);
    const DeclaredEncoding encoding = declaredEncoding(document);
    const auto read = [&](const char* bytes, size_t size, int options, XMLFaults& faults) {
        return readDocument(
            xmlReaderForMemory(bytes, static_cast<int>(size), nullptr, nullptr, options), builder,
            newSyntax, faults);
    };
    switch (encoding.reading) {
        case DeclaredEncoding::Reading::Unsupported:
            throw std::runtime_error("Unsupported encoding in XML document at line 1");
        case DeclaredEncoding::Reading::AsWritten: {
            checkAttributeCounts(text, length);
            prepareXMLLibraries();
            XMLFaults faults;
            return read(text, length, BUFFER_OPTIONS, faults);
        }
        case DeclaredEncoding::Reading::Converted:
            break;
    }
    if (length - encoding.end > kXMLConvertibleLength) return -1;
    prepareXMLLibraries();
    XMLFaults faults;
    const UTF8Conversion conversion(document, encoding, faults);
    const std::string_view converted = conversion.text();
    if (converted.size() > static_cast<size_t>(INT_MAX)) return -1;
    // A converter can write a NUL from other bytes.
    refuseNulBytes(converted.data(), converted.size());
    checkAttributeCounts(converted.data(), converted.size());
    // The text is UTF-8 whatever the declaration says. A document with a
    // sequence that is no character in its encoding ends, for libxml2, where
    // the sequence starts: it tells of whatever that cuts short, and where
    // the text before the sequence reads as a whole document, the document
    // is refused all the same, since it goes on where it cannot be read.
    const int result =
        read(converted.data(), converted.size(), BUFFER_OPTIONS | XML_PARSE_IGNORE_ENC, faults);
    if (!conversion.complete()) throw std::runtime_error("Unexpected end of XML document");
    return result;
}

int readXMLFile(const char* path, ParserBuilder* builder, bool newSyntax) {
    if (path == nullptr) return -1;
    return readWithUnicodeData([&](XMLFaults& faults) {
        return readDocument(xmlReaderForFile(path, nullptr, FILE_OPTIONS), builder, newSyntax,
                            faults);
    });
}

}  // namespace QAMO
