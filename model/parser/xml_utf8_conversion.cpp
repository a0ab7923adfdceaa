#include "model/parser/xml_utf8_conversion.h"

#include <iconv.h>
#include <libxml/encoding.h>
#include <sys/mman.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "model/parser/unicode_data.h"
#include "model/parser/xml_faults.h"

namespace QAMO {

namespace {

const char* const kUnsupported = "Unsupported encoding in XML document at line 1";

// The C library loads a converter from a module of its own, with its own
// copy of the C library the first time, and says the name is unknown when
// the loading fails for want of address space. No module takes more than
// half of this, that copy included: when this much is free right after a
// refusal, the refusal was not for want of memory.
constexpr std::size_t kConverterRoom = std::size_t{8} << 20;

// More than reading the C library's table of converters takes: it maps a
// file of a few tens of KiB. Read without the room, the table would be
// missing for good, and names it knows would look unknown.
constexpr std::size_t kConverterTableRoom = std::size_t{64} << 10;

// Whether `bytes` of address space could be had now.
bool addressSpaceLeft(std::size_t bytes) {
    void* room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    munmap(room, bytes);
    return true;
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

struct CloseIconv {
    void operator()(void* converter) const { iconv_close(static_cast<iconv_t>(converter)); }
};
using IconvConverter = std::unique_ptr<void, CloseIconv>;

struct CloseUnicode {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using UnicodeConverter = std::unique_ptr<UConverter, CloseUnicode>;

// The C library's converter from `name` to UTF-8, or none when the C library
// does not know the name.
IconvConverter openIconv(const std::string& name) {
    const iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter != kNoConverter) return IconvConverter(converter);
    if (errno == ENOMEM || !addressSpaceLeft(kConverterRoom)) throw std::bad_alloc();
    return nullptr;
}

// The Unicode library's converter for `name`, one that stops at an invalid
// sequence instead of replacing it, or none when the library does not know
// the name. Its data is put in place first, so that the converters a name
// finds do not depend on the documents read before.
UnicodeConverter openUnicode(const std::string& name, const XMLFaults& faults) {
    provideUnicodeData();
    UErrorCode status = U_ZERO_ERROR;
    UnicodeConverter converter(ucnv_open(name.c_str(), &status));
    faults.checkMemory();
    if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
    if (!converter || U_FAILURE(status)) return nullptr;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    faults.checkMemory();
    if (U_FAILURE(status)) throw std::bad_alloc();
    return converter;
}

// Converts `input` onto the end of `output`: false when a sequence that is
// no character (or one cut short by the end of the input) stopped it, with
// what came before converted.
bool convert(iconv_t converter, std::string_view input, std::string& output) {
    std::size_t used = output.size();
    output.resize(used + 2 * input.size() + 64);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    bool converted = true;
    for (;;) {
        char* out = output.data() + used;
        std::size_t outLeft = output.size() - used;
        const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        used = static_cast<std::size_t>(out - output.data());
        if (result != static_cast<std::size_t>(-1)) break;
        if (errno != E2BIG) {
            converted = false;
            break;
        }
        output.resize(2 * output.size());
    }
    output.resize(used);
    return converted;
}

// Appends code point `c` in UTF-8.
void appendUTF8(std::string& output, uint32_t c) {
    if (c < 0x80) {
        output += static_cast<char>(c);
    } else if (c < 0x800) {
        output += static_cast<char>(0xC0 | (c >> 6));
        output += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        output += static_cast<char>(0xE0 | (c >> 12));
        output += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        output += static_cast<char>(0xF0 | (c >> 18));
        output += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        output += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isHighSurrogate(UChar u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLowSurrogate(UChar u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

bool convert(UConverter* converter, std::string_view input, std::string& output,
             const XMLFaults& faults) {
    output.reserve(output.size() + 2 * input.size() + 64);
    UChar units[1024];
    const char* in = input.data();
    const char* const end = in + input.size();
    // A high surrogate whose low one is still to come.
    UChar pending = 0;
    for (;;) {
        UChar* out = units;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &out, units + std::size(units), &in, end, nullptr, true,
                       &status);
        faults.checkMemory();
        if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
        // A surrogate without its partner is no character either.
        for (const UChar* u = units; u < out; ++u) {
            if (pending != 0) {
                if (!isLowSurrogate(*u)) return false;
                appendUTF8(output, 0x10000 + ((uint32_t{pending} - 0xD800) << 10) +
                                       (uint32_t{*u} - 0xDC00));
                pending = 0;
            } else if (isHighSurrogate(*u)) {
                pending = *u;
            } else if (isLowSurrogate(*u)) {
                return false;
            } else {
                appendUTF8(output, *u);
            }
        }
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        return U_SUCCESS(status) && pending == 0;
    }
}

// Whether the converter reads the byte of a line end alone as a line end;
// it is back in its initial state afterwards.
bool readsLineEnd(iconv_t converter) {
    std::string text;
    const bool converted = convert(converter, "\n", text);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    return converted && text == "\n";
}

bool readsLineEnd(UConverter* converter, const XMLFaults& faults) {
    std::string text;
    const bool converted = convert(converter, "\n", text, faults);
    ucnv_resetToUnicode(converter);
    return converted && text == "\n";
}

// The converter for `name`: the C library's when it knows the name, else
// the Unicode library's; false when neither knows it.
bool openConverter(const std::string& name, IconvConverter& iconvConverter,
                   UnicodeConverter& unicodeConverter, const XMLFaults& faults) {
    iconvConverter = openIconv(name);
    if (iconvConverter) return true;
    unicodeConverter = openUnicode(name, faults);
    return unicodeConverter != nullptr;
}

}  // namespace

UTF8Conversion::UTF8Conversion(std::string_view document, const DeclaredEncoding& encoding,
                               const XMLFaults& faults) {
    const std::string name(encoding.name);
    IconvConverter iconvConverter;
    UnicodeConverter unicodeConverter;
    if (!openConverter(name, iconvConverter, unicodeConverter, faults)) {
        // As libxml2 does, a name that no converter knows is tried once
        // more as the name libxml2 gives its encoding (ISO-LATIN-2 is
        // ISO-8859-2).
        const char* canonical = xmlGetCharEncodingName(xmlParseCharEncoding(name.c_str()));
        faults.checkMemory();
        if (canonical == nullptr || name == canonical ||
            !openConverter(canonical, iconvConverter, unicodeConverter, faults)) {
            throw UnsupportedEncoding(kUnsupported);
        }
    }
    const std::string_view rest = document.substr(encoding.end);
    converted.reserve(encoding.end + 2 * rest.size() + 64);
    converted.assign(document.substr(0, encoding.end));
    if (iconvConverter) {
        const auto converter = static_cast<iconv_t>(iconvConverter.get());
        if (!readsLineEnd(converter)) throw UnsupportedEncoding(kUnsupported);
        whole = convert(converter, rest, converted);
    } else {
        UConverter* converter = unicodeConverter.get();
        if (!readsLineEnd(converter, faults)) throw UnsupportedEncoding(kUnsupported);
        whole = convert(converter, rest, converted, faults);
    }
}

void prepareConverters() {
    if (!addressSpaceLeft(kConverterTableRoom)) throw std::bad_alloc();
    const iconv_t converter = iconv_open("UTF-8", "UTF-8");
    if (converter == kNoConverter) throw std::bad_alloc();
    iconv_close(converter);
}

}  // namespace QAMO
