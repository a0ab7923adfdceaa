#include "model/parser/xml_declared_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QAMO {
namespace {

using Reading = DeclaredEncoding::Reading;

// A document is read as written when libxml2 reads its encoding without a
// converter, converted when its declaration names any other encoding, and
// refused when libxml2 could not read it in any: the name and where the
// conversion starts come from the declaration as libxml2 reads it.
TEST(XMLDeclaredEncoding, TellsHowADocumentIsLookedAt) {
    struct Case {
        std::string document;
        Reading reading;
        std::string name = "";
        std::string head = "";  // what comes before the conversion
    };
    const std::string rest = "?>\n<nta/>";
    // A declaration of `name` and the document with it.
    const auto declared = [&rest](const std::string& name) {
        return "<?xml version='1.0' encoding='" + name + "'";
    };
    const auto converted = [&](const std::string& name) {
        return Case{declared(name) + rest, Reading::Converted, name, declared(name)};
    };
    const std::vector<Case> cases = {
        {"<nta/>", Reading::AsWritten},
        {"<?xml version='1.0'?>\n<nta encoding='Shift_JIS'/>", Reading::AsWritten},
        {"\xEF\xBB\xBF<nta/>", Reading::AsWritten},
        {declared("utf-8") + rest, Reading::AsWritten},
        {declared("UTF8") + rest, Reading::AsWritten},
        {declared("US-ASCII") + rest, Reading::AsWritten},
        {declared("iso-8859-1") + rest, Reading::AsWritten},
        // libxml2 would take a converter for every other name, the
        // encodings that keep ASCII in its bytes among them, and one of
        // these families without a converter is refused on converting.
        converted("ISO-8859-15"),
        converted("latin1"),
        converted("ISO-LATIN-1"),
        converted("windows-1252"),
        converted("KOI8-R"),
        converted("EUC-JP"),
        converted("ISO-8859-99"),
        // 7-bit sets whose bytes below 128 are Greek letters.
        converted("LATIN-GREEK"),
        converted("LATINGREEK"),
        converted("LATIN-GREEK-1"),
        converted("LATINGREEK1"),
        converted("ISO-IR-19"),
        converted("Shift_JIS"),
        {"\xEF\xBB\xBF<?xml version=\"1.0\"\n  encoding = \"ISO-2022-JP\" standalone='yes'" + rest,
         Reading::Converted, "ISO-2022-JP",
         "\xEF\xBB\xBF<?xml version=\"1.0\"\n  encoding = \"ISO-2022-JP\""},
        converted("UTF-7"),
        converted("IBM037"),
        // Whether a converter knows the name is found on converting.
        converted("FOO-BAR-9"),
        {"<?xml version='1.0' encoding='utf-16'" + rest, Reading::Unsupported},
        {"<?xml version='1.0' encoding='UTF16'" + rest, Reading::Unsupported},
        {"<?xml version='1.0' encoding=''" + rest, Reading::Unsupported},
        {"<?xml version='1.0' encoding='ISO-8859-1//TRANSLIT'" + rest, Reading::Unsupported},
        {"<?xml version='1.0' encoding=\"UTF-8 \"" + rest, Reading::Unsupported},
        {"<?xml version='1.0' encoding='9'" + rest, Reading::Unsupported},
        {"\x4C\x6F\xA7\x94\x93\x40", Reading::Unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const DeclaredEncoding encoding = declaredEncoding(c.document);
        EXPECT_EQ(encoding.reading, c.reading);
        if (c.reading != Reading::Converted) continue;
        EXPECT_EQ(encoding.name, c.name);
        EXPECT_EQ(c.document.substr(0, encoding.end), c.head);
    }
}

}  // namespace
}  // namespace QAMO
