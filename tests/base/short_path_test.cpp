/*
 * Checks which tail of a path base_short_path returns: the file name with its directory, and one
 * component more if that directory's name starts with the given prefix.
 */
#include "base/short_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShortPath, KeepsTwoOrThreeComponents) {
    struct Case {
        const char* path;
        const char* prefix;
        const char* expected;
    };
    const Case cases[] = {
        {"/a/b/c", "x", "b/c"},
        {"/a/b/c", "b", "a/b/c"},
        {"/src/tessel/base/hash.cpp", "ba", "tessel/base/hash.cpp"},
        {"/src/tessel/base/hash.cpp", "dbm", "base/hash.cpp"},
        {"b/c", "b", "b/c"},  // no component before the one that matched
        {"c", "c", "c"},
        {"/c", "x", "/c"},
    };
    for (const Case& c : cases) {
        const char* shortened = base_short_path(c.path, c.prefix);
        EXPECT_STREQ(shortened, c.expected) << c.path << " " << c.prefix;
        // A pointer into the path, never a copy.
        EXPECT_GE(shortened, c.path);
        // The end of the string is allowed as an upper bound, so the pointer stays within the
        // path's own storage.
        EXPECT_LE(shortened, c.path + std::string(c.path).size());
    }
}

}  // namespace
