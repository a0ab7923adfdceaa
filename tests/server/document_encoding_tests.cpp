// Model documents in encodings that write markup characters inside other
// characters, driven through the built tessel-server: each loads as the same
// document in UTF-8 does, answer for answer, and the refusals made before
// libxml2 reads a document come alike, at the same lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/model/parser/encoded_text.h"
#include "tests/server/server_process.h"
#include "tests/server/session_text.h"

namespace {

using QAMO::testing::encodedIn;

const char* const kServer = TESSEL_SERVER_PATH;

std::string load(const std::string& document) {
    return "newXMLSystem2\n" + document + ".\n";
}

std::string query(const std::string& formula) {
    return "modelCheck\n" + formula + "\n.\n";
}

// The session's answers after the greeting; the server says nothing on
// standard error.
std::string answers(const std::string& session) {
    const ServerRun run = runServer(kServer, session, ServerErrors::Captured);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output.substr(0, 5), "ok\n.\n");
    return run.output.substr(5);
}

// A document declared in `encoding`, the rest of it `text` written in that
// encoding.
std::string inEncoding(const std::string& encoding, const std::string& text) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + encodedIn(encoding, text);
}

struct Encoding {
    const char* name;
    // Characters of the encoding, in UTF-8.
    std::string characters;
    // ASCII bytes among the bytes the encoding writes them in.
    std::string asciiBytes;
};

// Each encoding with characters whose bytes are markup or ASCII characters
// elsewhere; two that the attribute count has always read as written.
const std::vector<Encoding> kEncodings = {
    {"Shift_JIS", "ゼソゾボポマ表", "[\\]{|}"}, {"windows-31j", "ゼソゾボポマ表", "[\\]{|}"},
    {"Big5", "久么也叻吜吥", "[\\]{|}"},        {"GBK", "乕乗乚亄亅亇丂", "@[\\]{|}"},
    {"GB18030", "乕乗乚亄亅亇😀", "[\\]{|}69"},  {"ISO-2022-JP", "七丈丐丶", "<>\"&"},
    {"EUC-JP", "七丈丐丶ゼソゾボポマ表", ""},   {"ISO-8859-1", "àéîõü", ""},
};

// A model with `c` in an XML comment, comments of its declarations, the id
// of a location and an attribute the reader passes over; and one whose
// faults are reported where `c` has moved them in their lines.
std::string model(const std::string& c) {
    return "\n<!-- " + c + " -->\n<nta><declaration>// " + c + "\nint v; /* " + c +
           " */ const int k = 2;</declaration>\n"
           "<template><name>P</name><declaration>clock x; // " +
           c +
           "</declaration>\n"
           "<location id=\"" +
           c + "\" x=\"" + c +
           "\"><label kind=\"invariant\">x &lt;= 3</label></location>\n"
           "<location id=\"b\"><name>b</name></location><init ref=\"" +
           c +
           "\"/>\n"
           "<transition><source ref=\"" +
           c +
           "\"/><target ref=\"b\"/>"
           "<label kind=\"guard\">x &gt;= k</label><label kind=\"comments\">" +
           c + "</label></transition>\n</template>\n<system>system P;</system></nta>\n";
}
std::string faultyModel(const std::string& c) {
    return "\n<nta><declaration>int v; /* " + c +
           " */ int w = ;</declaration>\n"
           "<template><name>P " +
           c +
           "</name><location id=\"a\"/><init ref=\"a\"/></template>\n"
           "<system>system Q;</system></nta>\n";
}

// Loaded, queried and loaded with faults, a document in each encoding gets
// the answers of the same document in UTF-8, byte for byte: the positions
// of the faults count the bytes of the characters in UTF-8.
TEST(DocumentEncodings, LoadAsTheirUTF8Twins) {
    for (const Encoding& encoding : kEncodings) {
        SCOPED_TRACE(encoding.name);
        const std::string& c = encoding.characters;
        const std::string encoded = encodedIn(encoding.name, c);
        for (const char ascii : encoding.asciiBytes) {
            EXPECT_NE(encoded.find(ascii), std::string::npos) << ascii;
        }
        const auto session = [&](const std::string& name) {
            return load(inEncoding(name, model(c))) + query("E<> P.b") +
                   load(inEncoding(name, faultyModel(c)));
        };
        const std::string twin = answers(session("UTF-8"));
        const auto column = [&c](size_t before) { return std::to_string(before + c.size()); };
        EXPECT_EQ(
            twin,
            lines("ok|.|1|v .|t(0) P.x .|P|P|.|.|ok|T|-1 0 |ok|error|/nta/declaration.|1 " +
                  column(23) + " 1 " + column(24) +
                  "|syntax error, unexpected ';'.|error|/nta/template[1]/name.|1 1 1 " + column(3) +
                  "|Invalid identifier.|error|/nta/system.|1 8 1 9|"
                  "No such process: Q.|.|0|"));
        EXPECT_EQ(answers(session(encoding.name)), twin);
    }
}

// `count` pieces made by `piece(k)`, k = 0, 1, ...
template <typename Piece>
std::string repeated(int count, Piece piece) {
    std::string text;
    for (int k = 0; k < count; ++k) text += piece(std::to_string(k));
    return text;
}

// What the attribute count refuses before libxml2 reads a document, and a
// fault libxml2 finds, in documents whose characters write quotes, "<",
// ">", "&" or brackets inside them: each answered as in UTF-8, at the same
// line, the attribute declarations of 100,000 ID attributes as promptly.
TEST(DocumentEncodings, AreRefusedAsTheirUTF8Twins) {
    const std::string rest =
        "<template><name>P</name><location id='a'/><init ref='a'/></template>"
        "<system>system P;</system></nta>\n";
    // `subset` on the third line of an internal subset whose first line
    // holds `c`.
    const auto typed = [&rest](const std::string& c, const std::string& subset) {
        return "\n<!DOCTYPE nta [<!-- " + c + " -->\n" + subset + "]>\n<nta>" + rest;
    };
    // An element with `count` attributes whose values hold `c`.
    const auto crowded = [&rest](const std::string& c, int count) {
        return "\n<nta><!-- " + c + " -->\n<declaration" +
               repeated(count, [&c](const std::string& k) { return " a" + k + "=\"" + c + "\""; }) +
               ">int v;</declaration>" + rest;
    };
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<!ATTLIST nta a ID #IMPLIED>",
         errorAnswer("Unsupported attribute declaration in XML document at line 3")},
        {"<!ENTITY e '%1%'>\n<!ATTLIST nta a CDATA '%1%'>",
         errorAnswer("Unsupported attribute default in XML document at line 4")},
        {"<!ENTITY e \"%1% <x/>\">",
         errorAnswer("Unsupported entity with markup in XML document at line 3")},
        {"<!ATTLIST nta" +
             repeated(100000, [](const std::string& k) { return " a" + k + " ID #IMPLIED"; }) + ">",
         errorAnswer("Unsupported attribute declaration in XML document at line 3")},
    };
    for (const char* name : {"ISO-2022-JP", "Shift_JIS", "Big5"}) {
        SCOPED_TRACE(name);
        const std::string& c =
            std::find_if(kEncodings.begin(), kEncodings.end(), [name](const Encoding& e) {
                return std::string(e.name) == name;
            })->characters;
        // The subset of `declarations` with `c` in place of each "%1%".
        const auto subset = [&c](std::string declarations) {
            for (size_t at = declarations.find("%1%"); at != std::string::npos;
                 at = declarations.find("%1%", at + c.size())) {
                declarations.replace(at, 3, c);
            }
            return declarations;
        };
        std::vector<std::pair<std::string, std::string>> documents;
        for (const auto& [declarations, answer] : cases) {
            documents.emplace_back(typed(c, subset(declarations)), answer);
        }
        // A comment of `c` longer than the limit, in UTF-8.
        std::string comment = "<!-- ";
        while (comment.size() < 65536) comment += c;
        documents.emplace_back(typed(c, comment + " -->"),
                               errorAnswer("Internal subset longer than 65536 bytes in XML "
                                           "document at line 2"));
        documents.emplace_back(crowded(c, 1001),
                               errorAnswer("Element with more than 1000 attributes in XML "
                                           "document at line 3"));
        documents.emplace_back(crowded(c, 1000), lines("ok|.|1|v .|t(0) .|P|P|.|.|"));
        documents.emplace_back(
            "\n<nta><declaration>// " + c + "\nint v = &amp /* " + c + " */;</declaration>" + rest,
            errorAnswer("Malformed entity reference in XML document at line 3 "
                        "(write & as &amp;)"));
        for (const auto& [document, answer] : documents) {
            SCOPED_TRACE(document.substr(0, 120));
            const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + document;
            EXPECT_EQ(answers(load(utf8)), answer);
            EXPECT_EQ(answers(load(inEncoding(name, document))), answer);
        }
    }
}

// Bytes that are no character of their document's encoding get the answer
// that they have always got in EUC-JP, whatever converter reads the
// encoding: the C library's, or the Unicode library's for SCSU, CESU-8 and
// ISO-8859-8-I, whose converters replaced such bytes and read on.
TEST(DocumentEncodings, InvalidBytesAreAnsweredAsBefore) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"EUC-JP", "\xa4\xff"},
        {"Shift_JIS", "\x81\x20"},
        {"Big5", "\xa1\x20"},
        {"ISO-2022-JP", "\x1b$B\x29\x21\x1b(B"},
        {"UTF-7", "\x80"},
        {"SCSU", "\x0c"},
        {"CESU-8", "\xf0\x9f\x98\x80"},
        {"ISO-8859-8-I", "\xbf"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string document =
            "<?xml version=\"1.0\" encoding=\"" + std::string(name) +
            "\"?>\n<nta><declaration>// x\n// " + bytes +
            "\nint v;</declaration><template><name>P</name><location id='a'/>"
            "<init ref='a'/></template><system>system P;</system></nta>\n";
        EXPECT_EQ(answers(load(document)), errorAnswer("Unexpected end of XML document"));
    }
}

// The 7-bit Greek sets write Greek letters in bytes below 128 (the second
// markup characters too): documents declared in them are converted, as those
// declared by the sets' other names are, and answer alike, never as the
// same bytes read as ASCII do. Here "#" is a pound sign in both, so the
// entity's value holds no character reference; the exclamation marks and
// the question mark that ends the declaration are letters in the second.
TEST(DocumentEncodings, SevenBitGreekDocumentsAnswerAsTheirAliases) {
    const std::string text =
        "?>\n<!DOCTYPE nta [\n<!ENTITY e \"&#60;x/&#62;\">]>\n<nta><declaration>int v;"
        "</declaration><template><name>P</name><location id='a'/><init ref='a'/></template>"
        "<system>system P;</system></nta>\n";
    const auto declared = [&text](const std::string& encoding) {
        return load("<?xml version=\"1.0\" encoding=\"" + encoding + "\"" + text);
    };
    const std::string asASCII = answers(declared("UTF-8"));
    EXPECT_EQ(asASCII,
              errorAnswer("Unsupported entity with markup in XML document at line 3"));
    for (const auto& [alias, names] :
         std::vector<std::pair<const char*, std::vector<const char*>>>{
             {"ISO-IR-19", {"LATIN-GREEK", "LATINGREEK", "CSISO19LATINGREEK"}},
             {"ISO-IR-27", {"LATIN-GREEK-1", "LATINGREEK1", "CSISO27LATINGREEK1"}},
         }) {
        const std::string answer = answers(declared(alias));
        EXPECT_NE(answer, asASCII) << alias;
        for (const char* name : names) EXPECT_EQ(answers(declared(name)), answer) << name;
    }
}

// A document in an encoding that does not read the byte the protocol ends
// lines with as a line end cannot be sent over the protocol: EBCDIC reads it
// as a control character, UTF-16 and UTF-32 as half of a character. Such
// documents are refused as unsupported, never read as something else: an
// EBCDIC document ended with "Unexpected end of XML document" at the line
// end before the block's ".".
TEST(DocumentEncodings, EncodingsWithoutTheLineEndAreUnsupported) {
    const std::string text =
        "?>\n<nta><declaration>int v;</declaration><template><name>P</name>"
        "<location id='a'/><init ref='a'/></template><system>system P;</system></nta>\n";
    const auto declared = [](const std::string& name, const std::string& rest) {
        return load("<?xml version=\"1.0\" encoding=\"" + name + "\"" + rest);
    };
    const std::string unsupported =
        errorAnswer("Unsupported encoding in XML document at line 1");
    for (const char* name : {"IBM037", "IBM500", "IBM1047", "EBCDIC-US", "CP1140"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(answers(declared(name, text)), unsupported);
        // As a client would write it: the declaration in ASCII and the rest in
        // the encoding, on a line of its own.
        EXPECT_EQ(answers(declared(name, encodedIn(name, text) + "\n")), unsupported);
    }
    for (const char* name : {"UTF-16LE", "UTF-16BE", "UTF-32", "UCS-2"}) {
        EXPECT_EQ(answers(declared(name, text)), unsupported) << name;
    }
}

}  // namespace
