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
        {"<?xml version='1.0' encoding='UTF-7'?><nta>" + kRest, kUnsupported},
        {"<?xml version=\"1.0\" encoding = \"ebcdic-us\" ?><nta>" + kRest, kUnsupported},
        {"\x4C\x6F\xA7\x94\x93\x40", kUnsupported},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding='Shift_JIS'?><nta>" + kRest, kUnsupported},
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
        {typed("<!ELEMENT nta ANY><!ATTLIST nta a CDATA #IMPLIED>\n<!ATTLIST nta b CDATA '1'>"),
         "Unsupported attribute default in XML document at line 3"},
        // An attribute-list declaration never closed is still looked at.
        {typed("<!ATTLIST nta a CDATA #IMPLIED<!ATTLIST nta b CDATA '1'"), defaults},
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
        {typed("<!ELEMENT nta ANY><!ATTLIST nta a CDATA #IMPLIED b (x|y) #REQUIRED>"
               "<!NOTATION n SYSTEM 'n'>"),
         ""},
        {typed("<!ENTITY e 'text'><!ENTITY c '&#169;&#38;#60;&#600;&#x3D;'><!ENTITY r '&e;'>"
               "<!ENTITY % p 'text'><!ENTITY x SYSTEM 'x.xml'><!ENTITY u SYSTEM 'u' NDATA n>"),
         ""},
        {typed("<!-- <!ATTLIST nta a CDATA '1'> --><?pi <!ENTITY e '<x/>'>?>"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document.substr(0, 160));
        EXPECT_EQ(refusal(c.document), c.refusal);
        TimedAutomataSystem system;
        SystemBuilder builder(&system);
        if (c.refusal.empty()) {
            EXPECT_NO_THROW(readXMLBuffer(c.document.c_str(), &builder, true));
            EXPECT_FALSE(system.hasErrors());
        } else {
            // Refused before libxml2 reads anything.
            EXPECT_THROW(readXMLBuffer(c.document.c_str(), &builder, true), std::runtime_error);
            EXPECT_FALSE(system.hasPositions());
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
