#pragma once

#include <string>
#include <vector>

#include "model/parser/parser.h"
#include "recording_builder.h"

namespace QAMO::testing {

/// One text, the sub-language it is read as, and the operations the parser must hand
/// over for it, in order.
struct GrammarCase {
    std::string text;
    int32_t part;
    std::vector<std::string> calls;
    bool newSyntax = true;
};

/// Parses `text` as the sub-language `part`.  Property lists are parsed as the server
/// parses queries, in the property language (parsePropertyString); every other part
/// through parseText.
inline int parseWith(RecordingBuilder& builder, const std::string& text, int32_t part,
                     bool newSyntax = true) {
    if (part == PART_PROPERTY) return parsePropertyString(text.c_str(), &builder);
    return parseText(text.c_str(), &builder, newSyntax, part, "/nta/test");
}

/// Checks every case of a table: accepted, and exactly the listed operations.
#define EXPECT_GRAMMAR_CASES(table)                                                     \
    for (const ::QAMO::testing::GrammarCase& c : table) {                               \
        SCOPED_TRACE(c.text);                                                           \
        ::QAMO::testing::RecordingBuilder builder;                                      \
        EXPECT_EQ(0, ::QAMO::testing::parseWith(builder, c.text, c.part, c.newSyntax)); \
        EXPECT_EQ(c.calls, builder.texts());                                            \
    }

}  // namespace QAMO::testing
