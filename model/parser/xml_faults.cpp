#include "model/parser/xml_faults.h"

#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <boost/format.hpp>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

namespace QAMO {

namespace {

// A fault the client can act on: its message, with "%1%" for the line and
// "%2%" for the limit it went beyond.
struct Fault {
    const char* message;
    long limit = 0;
    bool encoding = false;
};

// libxml2's limits (documents are read without its option for huge ones)
// are named in the message, so a client knows what to change.
std::optional<Fault> faultOf(const xmlError& error) {
    const char* text = error.message != nullptr ? error.message : "";
    switch (error.code) {
        case XML_ERR_NO_MEMORY:
        case XML_ERR_INTERNAL_ERROR:
            // libxml2 has no codes of their own for these limits.
            if (std::strstr(text, "huge text node") != nullptr) {
                return Fault{"Text longer than %2% characters in XML document at line %1%",
                             XML_MAX_TEXT_LENGTH};
            }
            if (std::strstr(text, "Huge input lookup") != nullptr) {
                return Fault{
                    "Markup too long in XML document at line %1% (the limit is %2% characters)",
                    XML_MAX_LOOKUP_LIMIT};
            }
            return std::nullopt;
        case XML_ERR_UNKNOWN_ENCODING:
        case XML_ERR_UNSUPPORTED_ENCODING:
        case XML_ERR_ENCODING_NAME:
            // A name with no converter behind it, also of a family that the
            // attribute count reads. The declaration that names an encoding
            // always stands at the start of the document.
            return Fault{"Unsupported encoding in XML document at line 1", 0, true};
        case XML_ERR_NAME_TOO_LONG:
            return Fault{"Name longer than %2% characters in XML document at line %1%",
                         XML_MAX_NAME_LENGTH};
        case XML_ERR_INVALID_HEX_CHARREF:
        case XML_ERR_INVALID_DEC_CHARREF:
        case XML_ERR_INVALID_CHARREF:
        case XML_ERR_INVALID_CHAR:
        case XML_ERR_CHARREF_AT_EOF:
        case XML_ERR_CHARREF_IN_PROLOG:
        case XML_ERR_CHARREF_IN_EPILOG:
        case XML_ERR_CHARREF_IN_DTD:
            return Fault{"Invalid character in XML document at line %1%"};
        case XML_ERR_NAME_REQUIRED:
            // A lone "&" is reported as a missing name.
            if (std::strstr(text, "EntityRef") == nullptr) return std::nullopt;
            [[fallthrough]];
        case XML_ERR_ENTITYREF_AT_EOF:
        case XML_ERR_ENTITYREF_NO_NAME:
        case XML_ERR_ENTITYREF_SEMICOL_MISSING:
            return Fault{
                "Malformed entity reference in XML document at line %1% (write & as &amp;)"};
        case XML_ERR_UNDECLARED_ENTITY:
        case XML_WAR_UNDECLARED_ENTITY:
        case XML_ERR_ENTITYREF_IN_PROLOG:
        case XML_ERR_ENTITYREF_IN_EPILOG:
        case XML_ERR_ENTITYREF_IN_DTD:
        case XML_ERR_PEREF_AT_EOF:
        case XML_ERR_PEREF_IN_PROLOG:
        case XML_ERR_PEREF_IN_EPILOG:
        case XML_ERR_PEREF_IN_INT_SUBSET:
        case XML_ERR_PEREF_NO_NAME:
        case XML_ERR_PEREF_SEMICOL_MISSING:
        case XML_ERR_UNPARSED_ENTITY:
        case XML_ERR_ENTITY_IS_EXTERNAL:
        case XML_ERR_ENTITY_IS_PARAMETER:
        case XML_ERR_ENTITY_NOT_STARTED:
        case XML_ERR_ENTITY_NOT_FINISHED:
        case XML_ERR_ENTITY_CHAR_ERROR:
        case XML_ERR_ENTITY_PE_INTERNAL:
        case XML_ERR_ENTITY_LOOP:
        case XML_ERR_ENTITY_BOUNDARY:
        case XML_ERR_ENTITY_PROCESSING:
            // Undefined, external, parameter, looping or exploding: entities
            // are never read, so the message is the same for all.
            return Fault{"Unsupported entity reference in XML document at line %1%"};
        default:
            return std::nullopt;
    }
}

}  // namespace

XMLFaults::XMLFaults()
    : previousGenericContext(xmlGenericErrorContext),
      previousGeneric(xmlGenericError),
      previousStructuredContext(xmlStructuredErrorContext),
      previousStructured(xmlStructuredError) {
    xmlSetGenericErrorFunc(this, ignore);
    xmlSetStructuredErrorFunc(this, record);
}

XMLFaults::~XMLFaults() {
    xmlSetStructuredErrorFunc(previousStructuredContext, previousStructured);
    xmlSetGenericErrorFunc(previousGenericContext, previousGeneric);
}

void XMLFaults::attach(xmlTextReaderPtr reader) {
    xmlTextReaderSetStructuredErrorHandler(reader, record, this);
}

void XMLFaults::record(void* context, xmlErrorPtr error) {
    auto* faults = static_cast<XMLFaults*>(context);
    // After a failed allocation nothing is worded: the document is refused
    // as out of memory, and nothing may allocate.
    if (error == nullptr || error->level == XML_ERR_WARNING || !faults->message.empty() ||
        faults->allocations.failed()) {
        return;
    }
    // Called from inside libxml2: nothing may leave it.
    try {
        if (const std::optional<Fault> fault = faultOf(*error)) {
            boost::format message(fault->message);
            message.exceptions(boost::io::no_error_bits);
            faults->message = (message % error->line % fault->limit).str();
            faults->unsupportedEncoding = fault->encoding;
        } else if (error->code == XML_ERR_NO_MEMORY) {
            faults->outOfMemory = true;
        }
    } catch (...) {
        // Only the wording allocates.
        faults->allocations.noteFailure();
    }
}

void XMLFaults::ignore(void*, const char*, ...) {}

void XMLFaults::raise() const {
    // A converter or a table that could not be allocated looks to libxml2
    // like an encoding without a converter, or like a broken document.
    checkMemory();
    if (unsupportedEncoding) throw UnsupportedEncoding(message);
    if (!message.empty()) throw std::runtime_error(message);
    if (outOfMemory) throw std::bad_alloc();
    throw std::runtime_error("Unexpected end of XML document");
}

}  // namespace QAMO
