#include "model/parser/xml_utf8_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/parser/xml_faults.h"
#include "model/parser/xml_memory.h"
#include "tests/model/parser/encoded_text.h"

namespace QAMO {
namespace {

using testing::encodedIn;

// The declaration of `encoding`, up to the end of its name.
std::string declarationOf(const std::string& encoding) {
    return "\xEF\xBB\xBF<?xml version='1.0' encoding='" + encoding + "'";
}

// The text in UTF-8 that `document` converts to, and whether all of it
// converted.
std::pair<std::string, bool> converted(const std::string& document) {
    prepareXMLLibraries();
    const XMLFaults faults;
    const UTF8Conversion conversion(document, declaredEncoding(document), faults);
    return {std::string(conversion.text()), conversion.complete()};
}

// The declaration stays as it is written, byte order mark included, and the
// rest is the text in UTF-8, byte for byte, whatever markup characters the
// encoding writes inside its characters, and however many bytes a character
// takes in UTF-8 and in the encoding.
TEST(XMLUTF8Conversion, TheRestOfTheDocumentBecomesItsUTF8Text) {
    struct Case {
        const char* encoding;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"Shift_JIS", "ゼソゾボポマ表 ｱｲｳｴｵ"},  // the half-width forms take three times their bytes
        {"ISO-2022-JP", "七丈丐丶"},
        {"GB18030", "乕乗乚亄亅亇 😀"},
        {"UTF-7", "七丈丐丶"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string text = "?>\n<nta><!-- " + c.text + " -->\n<declaration a=\"" + c.text +
                                 "\">// " + c.text + "</declaration></nta>\n";
        const std::string head = declarationOf(c.encoding);
        EXPECT_EQ(converted(head + encodedIn(c.encoding, text)), std::make_pair(head + text, true));
    }
}

// An invalid sequence, or a character cut short by the end of the document,
// ends the text before it.
TEST(XMLUTF8Conversion, StopsBeforeTheFirstSequenceThatIsNoCharacter) {
    const std::string head = declarationOf("Shift_JIS");
    const std::string before = "?>\n<nta><!-- " + encodedIn("Shift_JIS", "表") + " ";
    const std::string text = head + "?>\n<nta><!-- 表 ";
    for (const std::string& after : {std::string("\x81\x20 -->"), std::string("\x83")}) {
        SCOPED_TRACE(after);
        EXPECT_EQ(converted(head + before + after), std::make_pair(text, false));
    }
}

// The Unicode library converts what the C library does not know (SCSU,
// CESU-8, ISO-8859-8-I), and libxml2's own names for an encoding are
// converted as the encoding's name (ISO-LATIN-2 as ISO-8859-2); whichever
// converter reads a document stops at its first sequence that is no
// character, where the Unicode library's would otherwise put a replacement
// character and go on.
TEST(XMLUTF8Conversion, EveryConverterStopsBeforeASequenceThatIsNoCharacter) {
    struct Case {
        const char* encoding;
        std::string bytes;  // of "é" (or "ש" for ISO-8859-8-I, "ł" for ISO-LATIN-2)
        std::string text;
        std::string invalid;  // no sequence of the encoding
    };
    const std::vector<Case> cases = {
        {"SCSU", "\xE9", "é", "\x0C"},
        {"CESU-8", "\xC3\xA9", "é", "\xF0\x9F\x98\x80"},
        {"ISO-8859-8-I", "\xF9", "ש", "\xBF"},
        {"UTF-7", "+AOk-", "é", "\x80"},
        {"EUC-JP", "\x8F\xAB\xB1", "é", "\xA4\xFF"},
        {"ISO-LATIN-2", "\xB3", "ł", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string head = declarationOf(c.encoding);
        const std::string before = "?>\n<nta><!-- " + c.bytes + " ";
        const std::string text = head + "?>\n<nta><!-- " + c.text + " ";
        EXPECT_EQ(converted(head + before + "--></nta>\n"),
                  std::make_pair(text + "--></nta>\n", true));
        if (c.invalid.empty()) continue;
        EXPECT_EQ(converted(head + before + c.invalid + " --></nta>\n"),
                  std::make_pair(text, false));
    }
}

// An encoding that does not read the byte of a line end as a line end
// cannot hold a document sent over the protocol, whose lines end in that
// byte: EBCDIC reads it as a control character, and UTF-16 and UTF-32 as
// part of a character.
TEST(XMLUTF8Conversion, AnEncodingWithoutTheLineEndIsUnsupported) {
    for (const char* encoding :
         {"IBM037", "IBM500", "IBM1047", "EBCDIC-US", "UTF-16LE", "UTF-32", "UCS-2", "UCS2"}) {
        SCOPED_TRACE(encoding);
        try {
            converted(declarationOf(encoding) + "?>\n<nta/>\n");
            ADD_FAILURE() << "converted";
        } catch (const UnsupportedEncoding& e) {
            EXPECT_STREQ(e.what(), "Unsupported encoding in XML document at line 1");
        }
    }
}

// An encoding that no converter knows is refused as libxml2 refuses it.
TEST(XMLUTF8Conversion, AnEncodingWithoutAConverterIsUnsupported) {
    try {
        converted(declarationOf("X-NO-SUCH-ENCODING") + "?><nta/>");
        ADD_FAILURE() << "converted";
    } catch (const UnsupportedEncoding& e) {
        EXPECT_STREQ(e.what(), "Unsupported encoding in XML document at line 1");
    }
}

}  // namespace
}  // namespace QAMO
