#include "model/parser/xml_utf8_conversion.h"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <memory>
#include <new>
#include <string>

#include "model/parser/xml_faults.h"

namespace QAMO {

namespace {

struct CloseConverter {
    void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};
using Converter = std::unique_ptr<xmlCharEncodingHandler, CloseConverter>;

struct FreeBuffer {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
using Buffer = std::unique_ptr<xmlBuffer, FreeBuffer>;

// More than a converter writes for one character of its input, which can
// stand for a few code points.
constexpr unsigned kCharacterRoom = 64;

// The converter libxml2 takes for `name`, as it looks for one on reading
// the declaration.
Converter converterFor(std::string_view name, const XMLFaults& faults) {
    Converter converter(xmlFindCharEncodingHandler(std::string(name).c_str()));
    // A converter or a table that could not be allocated looks like none.
    faults.checkMemory();
    if (!converter) throw UnsupportedEncoding("Unsupported encoding in XML document at line 1");
    return converter;
}

// Converts `input` onto the end of `output`, all of it unless a sequence
// invalid in the encoding stops the converter, or the input ends inside a
// character: false then, with what came before converted. A converter
// stops where its output is full, and libxml2 gives it more room for the
// next call; all of the input is passed to each call, since a converter of
// the Unicode library takes every call for the end of the input.
bool convert(xmlCharEncodingHandler* converter, xmlBuffer* input, xmlBuffer* output,
             const XMLFaults& faults) {
    bool stalled = false;
    while (xmlBufferLength(input) > 0) {
        const int before = xmlBufferLength(input);
        const int result = xmlCharEncInFunc(converter, output, input);
        faults.checkMemory();
        if (xmlBufferLength(input) < before) {
            stalled = false;
            continue;
        }
        if (result == -2 || stalled) return false;
        // Nothing converted, yet no invalid sequence: too little room for
        // the next character, or, when it stalls again with room, the end
        // of the input inside one.
        if (xmlBufferGrow(output, kCharacterRoom) < 0) faults.checkMemory();
        stalled = true;
    }
    return true;
}

}  // namespace

UTF8Conversion::UTF8Conversion(std::string_view document, const DeclaredEncoding& encoding,
                               const XMLFaults& faults) {
    const Converter converter = converterFor(encoding.name, faults);
    const std::string_view rest = document.substr(encoding.end);
    Buffer text(xmlBufferCreateSize(encoding.end + 2 * rest.size() + kCharacterRoom));
    faults.checkMemory();
    if (!text) throw std::bad_alloc();
    if (xmlBufferAdd(text.get(), reinterpret_cast<const xmlChar*>(document.data()),
                     static_cast<int>(encoding.end)) != 0) {
        faults.checkMemory();
        throw std::bad_alloc();
    }
    whole = true;
    if (!rest.empty()) {
        // The input is read, never written: shrinking it moves its start.
        const Buffer input(xmlBufferCreateStatic(const_cast<char*>(rest.data()), rest.size()));
        faults.checkMemory();
        if (!input) throw std::bad_alloc();
        whole = convert(converter.get(), input.get(), text.get(), faults);
    }
    converted = text.release();
}

UTF8Conversion::~UTF8Conversion() {
    xmlBufferFree(converted);
}

std::string_view UTF8Conversion::text() const {
    return {reinterpret_cast<const char*>(xmlBufferContent(converted)),
            static_cast<size_t>(xmlBufferLength(converted))};
}

}  // namespace QAMO
