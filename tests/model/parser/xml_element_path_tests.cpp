/*
 * Looks up element codes by name and checks the text a path gives while elements are opened and
 * closed on it. Elements that can repeat carry a count among siblings of the same name. Closing an
 * element takes it off the path but leaves its count with the parent, so the next one continues
 * the numbering.
 */
#include "model/parser/xml_element_path.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace QAMO {
namespace {

TEST(XMLElementPath, NamesEveryElementOfTheDocumentFormat) {
    const char* names[] = {"nta",        "imports", "declaration", "template", "instantiation",
                           "system",     "name",    "parameter",   "location", "init",
                           "transition", "urgent",  "committed",   "winning",  "losing",
                           "source",     "target",  "label",       "nail"};
    // The code is the index, so the names must stand in the order of the codes, and a new code
    // needs its name at the same position.
    for (int32_t code = 0; code < XML_ELEMENT_COUNT; ++code) {
        EXPECT_EQ(lookupXMLElement(names[code]), code) << names[code];
    }
    for (const char* unknown : {"", "NTA", "nt", "ntax", "labels", "branchpoint", "x"}) {
        EXPECT_EQ(lookupXMLElement(unknown), -1) << unknown;
    }
}

TEST(XMLElementPath, IndexesRepeatedElementsAmongSameNamedSiblings) {
    XMLElementPath path;
    EXPECT_EQ(path.text(), "");
    path.open(XML_NTA);
    path.open(XML_DECLARATION);
    EXPECT_EQ(path.text(), "/nta/declaration");
    ASSERT_TRUE(path.close(XML_DECLARATION));
    path.open(XML_TEMPLATE);
    ASSERT_TRUE(path.close(XML_TEMPLATE));
    path.open(XML_TEMPLATE);
    path.open(XML_NAME);
    ASSERT_TRUE(path.close(XML_NAME));
    path.open(XML_LOCATION);
    ASSERT_TRUE(path.close(XML_LOCATION));
    path.open(XML_LOCATION);
    EXPECT_EQ(path.text(), "/nta/template[2]/location[2]");
    EXPECT_EQ(path.text(XML_TEMPLATE), "/nta/template[2]");
    EXPECT_EQ(path.text(XML_NTA), "/nta");
    ASSERT_TRUE(path.close(XML_LOCATION));
    path.open(XML_TRANSITION);
    for (int i = 0; i < 2; ++i) {
        path.open(XML_LABEL);
        ASSERT_TRUE(path.close(XML_LABEL));
    }
    path.open(XML_LABEL);
    EXPECT_EQ(path.text(), "/nta/template[2]/transition[1]/label[3]");
    ASSERT_TRUE(path.close(XML_LABEL));
    // Three labels were closed in this transition, yet this is nail[1]: each name has its own
    // count.
    path.open(XML_NAIL);
    EXPECT_EQ(path.text(), "/nta/template[2]/transition[1]/nail[1]");
}

TEST(XMLElementPath, PlainStepsCarryNoIndex) {
    XMLElementPath path;
    path.open(XML_NTA);
    path.open(XML_TEMPLATE);
    for (int32_t code : {XML_NAME, XML_PARAMETER, XML_INIT}) {
        path.open(code);
        ASSERT_TRUE(path.close(code));
    }
    // Even a second init gives a bare step, while a sole template still shows its [1].
    path.open(XML_INIT);
    EXPECT_EQ(path.text(), "/nta/template[1]/init");
    ASSERT_TRUE(path.close(XML_INIT));
    path.open(XML_LOCATION);
    path.open(XML_URGENT);
    EXPECT_EQ(path.text(), "/nta/template[1]/location[1]/urgent");
}

TEST(XMLElementPath, RefusesAnEndThatDoesNotMatchItsStart) {
    XMLElementPath path;
    path.open(XML_NTA);
    path.open(XML_SYSTEM);
    // The refused close still uses up the open system element, so nta is the next to close.
    EXPECT_FALSE(path.close(XML_DECLARATION));
    EXPECT_TRUE(path.close(XML_NTA));
    EXPECT_FALSE(path.close(XML_NTA));  // nothing is open any more
}

TEST(XMLElementPath, ACodeOutsideTheTableIsACorruptedPath) {
    XMLElementPath path;
    path.open(XML_NTA);
    // This is one past the last code. Opening it is accepted, and the fault shows when the text is
    // built.
    path.open(XML_ELEMENT_COUNT);
    try {
        path.text();
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "XPath is corrupted");
    }
}

}  // namespace
}  // namespace QAMO
