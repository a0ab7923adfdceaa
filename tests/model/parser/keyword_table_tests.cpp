/*
 * Checks the keyword lookup: listed words must be found with their token and vocabulary mask, near
 * misses must give null, and isKeyword() must weigh a word against a mask. Masks are built from
 * the bits 1, 2 and 4, and a word counts as a keyword when its mask shares a bit with the one
 * asked for. Lookup takes a pointer and a length, so lengths shorter than the text are tried too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/parser/grammar.hpp"
#include "model/parser/keyword_table.h"

namespace {

using QAMO::isKeyword;
using QAMO::lookupKeyword;

// The syntax field is a bit mask: 7 sets the bits 1, 2 and 4, 6 sets 2 and 4, and 3 sets 1 and 2.
struct KeywordCase {
    const char* word;
    int token;
    int syntax;
};

TEST(KeywordTable, FindsEveryKeywordWithItsTokenAndVocabularies) {
    const KeywordCase keywords[] = {
        {"and", T_KW_AND, 7},
        {"or", T_KW_OR, 7},
        {"imply", T_KW_IMPLY, 7},
        {"not", T_KW_NOT, 7},
        {"forall", T_FORALL, 6},
        {"exists", T_EXISTS, 6},
        {"for", T_FOR, 2},
        {"while", T_WHILE, 2},
        {"do", T_DO, 2},
        {"if", T_IF, 2},
        {"else", T_ELSE, 2},
        {"default", T_DEFAULT, 2},
        {"return", T_RETURN, 2},
        {"priority", T_PRIORITY, 3},
        {"typedef", T_TYPEDEF, 2},
        {"struct", T_STRUCT, 2},
        {"const", T_CONST, 3},
        {"urgent", T_URGENT, 3},
        {"broadcast", T_BROADCAST, 3},
        {"true", T_TRUE, 7},
        {"false", T_FALSE, 7},
        {"meta", T_META, 2},
        {"system", T_SYSTEM, 3},
        {"process", T_PROCESS, 3},
        {"state", T_STATE, 3},
        {"commit", T_COMMIT, 3},
        {"init", T_INIT, 3},
        {"trans", T_TRANS, 3},
        {"select", T_SELECT, 2},
        {"guard", T_GUARD, 3},
        {"sync", T_SYNC, 3},
        {"assign", T_ASSIGN, 3},
        {"before_update", T_BEFORE, 2},
        {"after_update", T_AFTER, 2},
        {"progress", T_PROGRESS, 2},
        {"winning", T_WINNING, 2},
        {"losing", T_LOSING, 2},
        {"deadlock", T_DEADLOCK, 4},
        {"bool", T_BOOL, 3},
        {"int", T_INT, 7},
        {"chan", T_CHAN, 3},
        {"clock", T_CLOCK, 3},
        {"void", T_VOID, 3},
        {"scalar", T_SCALAR, 7},
    };
    for (const KeywordCase& k : keywords) {
        SCOPED_TRACE(k.word);
        const QAMO::Keyword* found = lookupKeyword(k.word, std::strlen(k.word));
        // Must be an ASSERT, since the lines below dereference found. It leaves the whole test, so
        // words after a missing one go unchecked.
        ASSERT_NE(nullptr, found);
        EXPECT_STREQ(k.word, found->name);
        EXPECT_EQ(k.token, found->token);
        EXPECT_EQ(k.syntax, found->syntax);
    }
}

// The words differ from keywords by case, by a missing or extra character, or by one replaced
// character as in i#t.
TEST(KeywordTable, MissesEverythingElse) {
    for (const char* word : {"a",        "x",        "And",          "INT",           "ints",
                             "in",       "selects",  "before_updat", "after_update_", "deadlocks",
                             "E",        "A",        "i#t",          "in$",           "_int",
                             "constant", "process1", "tru",          "clockx",        "or_",
                             "do_"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(nullptr, lookupKeyword(word, std::strlen(word)));
    }
    // Only the given length counts: a keyword followed by more text is not one.
    EXPECT_NE(nullptr, lookupKeyword("intx", 3));
    // Length 2 leaves only "in", which is not a keyword.
    EXPECT_EQ(nullptr, lookupKeyword("int", 2));
    // Far longer than before_update, at 13 characters the longest word in the table above; it must
    // give null as well.
    EXPECT_EQ(nullptr, lookupKeyword(std::string(70, 'a').c_str(), 70));
}

TEST(KeywordTable, IsKeywordTestsTheVocabularyMask) {
    // The XML reader refuses names that are keywords of the old syntax or of properties.
    EXPECT_TRUE(isKeyword("deadlock", 5));
    // The mask of clock is 3, and 3 & 5 is 1, so it matches.
    EXPECT_TRUE(isKeyword("clock", 5));
    EXPECT_TRUE(isKeyword("forall", 5));
    // The mask of select is 2, and 2 & 5 is 0, so the word stays usable as a name here although it
    // is in the table.
    EXPECT_FALSE(isKeyword("select", 5));
    EXPECT_FALSE(isKeyword("while", 5));
    EXPECT_FALSE(isKeyword("winning", 5));
    EXPECT_TRUE(isKeyword("select", 2));
    // Mask 7 has all three bits set, so these two fail because the words themselves are not found.
    EXPECT_FALSE(isKeyword("Process", 7));
    EXPECT_FALSE(isKeyword("", 7));
}

}  // namespace
