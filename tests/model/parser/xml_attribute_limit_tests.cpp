#include "model/parser/xml_attribute_limit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "model/parser/system_builder.h"
#include "model/parser/xml_reader.h"
#include "model/timed_automata_system.h"

namespace QAMO {
namespace {

// ` a0="1" a1="1" ...`, `count` attributes, every other one in single quotes.
std::string attributes(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        const char quote = k % 2 == 0 ? '"' : '\'';
        text += " a" + std::to_string(k) + "=" + quote + "1" + quote;
    }
    return text;
}

const std::string kRest =
    "<template><name>P</name><location id='a'/><init ref='a'/></template>"
    "<system>system P;</system></nta>";

// The message a document is refused with; "" when it is not.
std::string refusal(const std::string& document) {
    try {
        checkAttributeCounts(document.c_str(), document.size());
        return "";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

const std::string kCrowdedAt3 = "Element with more than 1000 attributes in XML document at line 3";
const std::string kUnsupported = "Unsupported encoding in XML document at line 1";

// The pre-scan gives `expected` for `document`, and the reader agrees: a
// refused document is refused before libxml2 reads anything, any other one
// reads without errors.
void expectRefusedOrRead(const std::string& document, const std::string& expected) {
    SCOPED_TRACE(document.substr(0, 160));
    EXPECT_EQ(refusal(document), expected);
    TimedAutomataSystem system;
    SystemBuilder builder(&system);
    if (expected.empty()) {
        EXPECT_NO_THROW(readXMLBuffer(document.c_str(), &builder, true));
        EXPECT_FALSE(system.hasErrors());
    } else {
        EXPECT_THROW(readXMLBuffer(document.c_str(), &builder, true), std::runtime_error);
        EXPECT_FALSE(system.hasPositions());
    }
}

// Start tags are counted wherever they are, and only start tags: markup
// inside comments, character data sections, processing instructions,
// document type declarations, texts and attribute values is passed over
// as an XML parser passes it over.
TEST(XMLAttributeLimit, CountsTheAttributesOfStartTags) {
    const std::string crowded = "<x" + attributes(1001) + "/>";
    struct Case {
        std::string document;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"<nta\n\n" + attributes(1000) + "><declaration/>" + kRest, ""},
        {"<nta>\n\n<declaration" + attributes(1001) + "/>" + kRest, kCrowdedAt3},
        {"<nta>\n\n" + crowded, kCrowdedAt3},
        // The shape that took libxml2 most of a minute.
        {"<nta" + attributes(100000) + "/>",
         "Element with more than 1000 attributes in XML document at line 1"},
        {"<nta><!--" + crowded + "-->\n\n" + crowded + kRest, kCrowdedAt3},
        {"<nta><declaration><![CDATA[/* " + crowded + " */]]></declaration>" + kRest, ""},
        {"<?pi " + crowded + "?><nta>" + kRest, ""},
        {"<!DOCTYPE nta [<!-- \" ' ] > --><!ENTITY b \"]>\">\n<?pi ]>?>]>"
         "<nta>\n" +
             crowded + kRest,
         "Element with more than 1000 attributes in XML document at line 3"},
        {"<nta b='" + std::string(2003, '"') + ">' c=\"" + std::string(2003, '\'') + ">\">" +
             kRest,
         ""},
        {"<nta><declaration>/* " + std::string(2003, '"') + " */</declaration>" + kRest, ""},
        {"<?xml version='1.0' encoding='utf-8'?>\n<nta>\n" + crowded + kRest,
         kCrowdedAt3},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><nta>" + kRest, ""},
        {"<?xml version='1.0' encoding='windows-1252' standalone='yes'?><nta>" + kRest, ""},
        {"<?xml version='1.0'?><nta>" + kRest, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document.substr(0, 120));
        EXPECT_EQ(refusal(c.document), c.refusal);
        // What passes is a document the reader reads through.
        if (c.refusal.empty()) {
            TimedAutomataSystem system;
            SystemBuilder builder(&system);
            EXPECT_NO_THROW(readXMLBuffer(c.document.c_str(), &builder, true));
            EXPECT_FALSE(system.hasErrors());
        }
    }
}

// Declarations of the internal subset that would give elements attributes
// the count never sees are refused, before libxml2 applies them: attribute
// defaults, and entities whose value is markup (written, or through a
// character reference, which the value has replaced before it is used).
// Other declarations, and document types without a subset, are read.
TEST(XMLAttributeLimit, RefusesDeclarationsThatAddAttributesUncounted) {
    const std::string defaults = "Unsupported attribute default in XML document at line 2";
    const std::string markup = "Unsupported entity with markup in XML document at line 2";
    // ` a0 CDATA '1' a1 CDATA '1' ...`: one declaration of `count` defaults.
    const auto definitions = [](int count) {
        std::string text;
        for (int k = 0; k < count; ++k) text += " a" + std::to_string(k) + " CDATA '1'";
        return text;
    };
    const auto defaultsEach = [](int count, const std::string& value) {
        std::string declarations;
        for (int k = 0; k < count; ++k) {
            declarations += "<!ATTLIST nta a" + std::to_string(k) + " CDATA " + value + ">";
        }
        return declarations;
    };
    // `declarations` on the second line, then a document that reads.
    const auto typed = [](const std::string& declarations) {
        return "<?xml version='1.0'?>\n<!DOCTYPE nta [" + declarations + "]>\n<nta>" + kRest;
    };
    struct Case {
        std::string document;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {typed(defaultsEach(1001, "'1'")), defaults},
        {typed("<!ATTLIST nta" + definitions(1001) + ">"), defaults},
        {typed(defaultsEach(100000, "\"1\"")), defaults},
        {typed("<!ATTLIST nta a CDATA #FIXED 'x'>"), defaults},
        {typed("<!ELEMENT nta ANY><!NOTATION n SYSTEM 'n'>\n<!ATTLIST nta b CDATA '1'>"),
         "Unsupported attribute default in XML document at line 3"},
        // An attribute-list declaration after one never closed is still
        // looked at.
        {typed("<!ELEMENT nta ANY<!ATTLIST nta b CDATA '1'"), defaults},
        {typed("<!ENTITY e \"<x" + attributes(100000) + "/>\">") + "&e;", markup},
        {typed("<!ENTITY e '<nta/>'>"), markup},
        {typed("<!ENTITY % p '<!ATTLIST nta a CDATA \"1\">'>%p;"), markup},
        {typed("<!ENTITY e '&#60;x a=\"1\"/>'>"), markup},
        {typed("<!ENTITY e '&#x3C;x/>'>"), markup},
        {typed("<!ENTITY e \"&#x003c;x/>\">"), markup},
        {typed("<!ENTITY e '&#0060;x/>'>"), markup},
        {typed("<!ENTITY e SYSTEM 'a<b'>"), markup},
        // A refused declaration after a comment and a processing instruction
        // that hold declarations themselves.
        {typed("<!-- <!ATTLIST nta a CDATA '1'> --><?pi <!ENTITY e '<x/>'>?>\n"
               "<!ENTITY e \"<x/>\">"),
         "Unsupported entity with markup in XML document at line 3"},
        {"<!DOCTYPE nta>\n<nta>" + kRest, ""},
        {"<!DOCTYPE nta SYSTEM \"[<!ATTLIST nta a CDATA '1'>]\"><nta>" + kRest, ""},
        {typed(""), ""},
        {typed("<!ELEMENT nta ANY><!NOTATION n SYSTEM 'n'>"), ""},
        {typed("<!ENTITY e 'text'><!ENTITY c '&#169;&#38;#60;&#600;&#x3D;'><!ENTITY r '&e;'>"
               "<!ENTITY % p 'text'><!ENTITY x SYSTEM 'x.xml'><!ENTITY u SYSTEM 'u' NDATA n>"),
         ""},
        {typed("<!-- <!ATTLIST nta a CDATA '1'> --><?pi <!ENTITY e '<x/>'>?>"), ""},
    };
    for (const Case& c : cases) expectRefusedOrRead(c.document, c.refusal);
}

// `count` declarations made by `declaration(k)`, k = 0, 1, ...
template <typename Declaration>
std::string repeated(int count, Declaration declaration) {
    std::string text;
    for (int k = 0; k < count; ++k) text += declaration(std::to_string(k));
    return text;
}

// A model document declares no attributes, and needs no internal subset of
// any length. libxml2 compares each ID attribute and each enumerated value
// with every one declared before it, and takes in an internal subset with
// quoted literals in time out of proportion to its length: such documents
// are refused before libxml2 reads them, each at its own line, and the
// shapes of 100,000 declarations are answered as soon as any other.
TEST(XMLAttributeLimit, RefusesAttributeDeclarationsAndLongInternalSubsets) {
    const std::string declarationAt2 =
        "Unsupported attribute declaration in XML document at line 2";
    const std::string longAt2 = "Internal subset longer than 65536 bytes in XML document at line 2";
    // `subset` as the internal subset of a document type on the second line,
    // then a document that reads.
    const auto typed = [](const std::string& subset) {
        return "<?xml version='1.0'?>\n<!DOCTYPE nta [" + subset + "]>\n<nta>" + kRest;
    };
    // A comment that makes an internal subset of `length` bytes.
    const auto commentOf = [](size_t length) { return "<!--" + std::string(length - 7, 'c') + "-->"; };
    struct Case {
        std::string document;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {typed("<!ATTLIST nta" +
               repeated(100000, [](const std::string& k) { return " a" + k + " ID #IMPLIED"; }) +
               ">"),
         declarationAt2},
        {typed(repeated(100000,
                        [](const std::string& k) { return "<!ATTLIST nta a" + k + " ID #IMPLIED>"; })),
         declarationAt2},
        {typed("<!ATTLIST nta a (v" +
               repeated(150000, [](const std::string& k) { return "|v" + k; }) + ") #IMPLIED>"),
         declarationAt2},
        {typed("<!ATTLIST nta a CDATA #IMPLIED>"), declarationAt2},
        {typed("<!NOTATION n SYSTEM 'n'><!ATTLIST nta a NOTATION (n) #REQUIRED>"), declarationAt2},
        {typed("<!ELEMENT nta ANY><!-- <!ATTLIST nta a ID #IMPLIED> -->\n"
               "<!ATTLIST location id ID #REQUIRED>"),
         "Unsupported attribute declaration in XML document at line 3"},
        // Declarations that libxml2 reads as they are, beyond the limit.
        {typed(repeated(100000, [](const std::string& k) { return "<!ENTITY e" + k + " 'x'>"; })),
         longAt2},
        {typed(repeated(100000,
                        [](const std::string& k) { return "<!NOTATION n" + k + " SYSTEM 'n'>"; })),
         longAt2},
        {typed(repeated(100000, [](const std::string& k) { return "<?p" + k + " 'x'?>"; })),
         longAt2},
        {typed(repeated(100000, [](const std::string& k) { return "<!ELEMENT e" + k + " ANY>"; })),
         longAt2},
        {typed(commentOf(kXMLInternalSubsetLimit + 1)), longAt2},
        {"<!DOCTYPE nta SYSTEM 'x.dtd' [" + commentOf(kXMLInternalSubsetLimit + 1) + "]>\n<nta>" +
             kRest,
         "Internal subset longer than 65536 bytes in XML document at line 1"},
        // Never closed, the subset runs on to the end of the document.
        {"\n\n<!DOCTYPE nta [<!ELEMENT nta ANY>" + std::string(kXMLInternalSubsetLimit, ' ') +
             "<nta>" + kRest,
         "Internal subset longer than 65536 bytes in XML document at line 3"},
        // A declaration refused before the limit is the one reported.
        {typed("<!ENTITY e '&#60;x/>'>" +
               repeated(100000, [](const std::string& k) { return "<!ENTITY e" + k + " 'x'>"; })),
         "Unsupported entity with markup in XML document at line 2"},
        {typed(commentOf(kXMLInternalSubsetLimit - 100) + "<!ATTLIST nta a CDATA '1'" +
               std::string(100, ' ') + ">"),
         "Unsupported attribute default in XML document at line 2"},
        // What a model document can carry.
        {"<nta>" + kRest, ""},
        {"<!DOCTYPE nta SYSTEM 'x.dtd'>\n<nta>" + kRest, ""},
        {"<!DOCTYPE nta PUBLIC '-//Models//DTD Model 1.0//EN' 'http://models.example.invalid/m.dtd'>"
         "\n<nta>" +
             kRest,
         ""},
        {"<!DOCTYPE nta SYSTEM 'x.dtd' [<!ELEMENT nta ANY>]>\n<nta>" + kRest, ""},
        {typed("<!ELEMENT nta (declaration?, template*, system)><!NOTATION n PUBLIC 'n'>"
               "<!ENTITY e 'x'><!ENTITY % p ''><!-- a comment --><?p 'x'?>"),
         ""},
        {typed(commentOf(kXMLInternalSubsetLimit)), ""},
        {typed(repeated(3000, [](const std::string& k) { return "<!ENTITY e" + k + " 'x'>"; })),
         ""},
    };
    for (const Case& c : cases) expectRefusedOrRead(c.document, c.refusal);
}

// An encoding that libxml2 has no converter for is refused alike, whether
// the attribute count reads its documents as they are written or converted;
// the known ones load.
TEST(XMLAttributeLimit, EveryUnknownEncodingIsRefusedAlike) {
    struct Case {
        const char* encoding;
        bool known;
    };
    const std::vector<Case> cases = {
        {"ISO-8859-99", false}, {"windows-1259", false}, {"KOI8-X", false},
        {"EUC-XX", false},      {"latin99", false},      {"ISO-8859-1//TRANSLIT", false},
        {"FOO-BAR-9", false},   {"", false},
        {"utf-8", true},        {"UTF8", true},          {"US-ASCII", true},
        {"ISO-8859-1", true},   {"iso-8859-2", true},    {"ISO-8859-15", true},
        {"latin1", true},       {"ISO-LATIN-1", true},   {"windows-1252", true},
        {"CP1251", true},       {"KOI8-R", true},        {"KOI8-U", true},
        {"EUC-JP", true},
        // Converted to UTF-8 before they are counted.
        {"Shift_JIS", true},    {"Big5", true},          {"ISO-2022-JP", true},
        {"UTF-7", true},        {"X-NO-SUCH-ENCODING", false},
        {"UTF-16", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string document = "<?xml version='1.0' encoding='" + std::string(c.encoding) +
                                     "'?>\n<nta><declaration>int v;</declaration>" + kRest;
        TimedAutomataSystem system;
        SystemBuilder builder(&system);
        try {
            EXPECT_EQ(readXMLBuffer(document.c_str(), &builder, true), 0);
            EXPECT_TRUE(c.known) << "read";
            EXPECT_FALSE(system.hasErrors());
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.known) << e.what();
            EXPECT_EQ(std::string(e.what()), kUnsupported);
        }
    }
}

// The reader refuses before libxml2 reads anything, and reads the
// attributes of an element at the limit as usual.
TEST(XMLAttributeLimit, TheReaderRefusesBeyondTheLimitAndReadsAtIt) {
    for (const int count : {999, 1000}) {
        SCOPED_TRACE(count);
        const std::string xml = "<nta>\n\n<template><name>P</name><location" +
                                attributes(count) +
                                " id='a'><name>A</name></location><init ref='a'/></template>"
                                "<system>system P;</system></nta>";
        TimedAutomataSystem system;
        SystemBuilder builder(&system);
        if (count < 1000) {
            ASSERT_EQ(readXMLBuffer(xml.c_str(), &builder, true), 0);
            EXPECT_FALSE(system.hasErrors());
            ASSERT_EQ(system.getTemplates().size(), 1u);
            EXPECT_EQ(system.getTemplates().front().locations.front().symbol.getName(), "A");
        } else {
            try {
                readXMLBuffer(xml.c_str(), &builder, true);
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), kCrowdedAt3);
            }
            EXPECT_FALSE(system.hasPositions());
        }
    }
}

}  // namespace
}  // namespace QAMO
