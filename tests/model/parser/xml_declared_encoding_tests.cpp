#include "model/parser/xml_declared_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QAMO {
namespace {

using Reading = DeclaredEncoding::Reading;

// A document is read as written when its bytes below 128 can only be ASCII
// characters, converted when its declaration names any other encoding, and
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
    const std::vector<Case> cases = {
        {"<nta/>", Reading::AsWritten},
        {"<?xml version='1.0'?>\n<nta encoding='Shift_JIS'/>", Reading::AsWritten},
        {"\xEF\xBB\xBF<nta/>", Reading::AsWritten},
        {"<?xml version='1.0' encoding='utf-8'" + rest, Reading::AsWritten},
        {"<?xml version='1.0' encoding='US-ASCII'" + rest, Reading::AsWritten},
        {"<?xml version='1.0' encoding='ISO-8859-15'" + rest, Reading::AsWritten},
        {"<?xml version='1.0' encoding='latin1'" + rest, Reading::AsWritten},
        {"<?xml version='1.0' encoding='windows-1252'" + rest, Reading::AsWritten},
        {"<?xml version='1.0' encoding='KOI8-R'" + rest, Reading::AsWritten},
        {"<?xml version='1.0' encoding='EUC-JP'" + rest, Reading::AsWritten},
        // A name of those families without a converter is the reader's to
        // refuse.
        {"<?xml version='1.0' encoding='ISO-8859-99'" + rest, Reading::AsWritten},
        {"<?xml version='1.0' encoding='Shift_JIS'" + rest, Reading::Converted, "Shift_JIS",
         "<?xml version='1.0' encoding='Shift_JIS'"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"\n  encoding = \"ISO-2022-JP\" standalone='yes'" + rest,
         Reading::Converted, "ISO-2022-JP",
         "\xEF\xBB\xBF<?xml version=\"1.0\"\n  encoding = \"ISO-2022-JP\""},
        {"<?xml version='1.0' encoding='UTF-7'" + rest, Reading::Converted, "UTF-7",
         "<?xml version='1.0' encoding='UTF-7'"},
        // Whether a converter knows the name is found on converting.
        {"<?xml version='1.0' encoding='FOO-BAR-9'" + rest, Reading::Converted, "FOO-BAR-9",
         "<?xml version='1.0' encoding='FOO-BAR-9'"},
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
