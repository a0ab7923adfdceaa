// Function declarations, the statements of their bodies, and the change and
// dependency sets of functions.

#include <gtest/gtest.h>

#include <set>

#include "check_support.h"

namespace QAMO::testing {
namespace {

const char* const kGlobals =
    "clock x; int i; bool b; chan c; int g; int h; int a[2]; "
    "bool setG() { g = 1; return true; }\n";

struct Case {
    std::string function;
    std::vector<std::string> errors;
};

TEST(Functions, ReturnTypesAndReturnedValues) {
    for (const Case& row : std::vector<Case>{
             {"void f() { }", {}},
             {"int f() { return i; }", {}},
             {"bool f() { return 1; }", {}},
             {"int[0,3] f() { return true; }", {}},
             {"typedef struct { int m; } R; R r; R f() { return r; }", {}},
             {"chan f() { return c; }", {"Invalid return type @ chan"}},
             {"clock f() { return x; }", {"Invalid return type @ clock"}},
             {"int f() { return x < 1; }", {"Incompatible argument @ x < 1"}},
             // The value's own errors, then the argument check on what is left.
             {"int f() { return b + c; }", {"Type error @ b + c", "Incompatible argument @ b + c"}},
             {"typedef struct { int m; } R; struct { int m; } q; R f() { return q; }",
              {"Incompatible argument @ q"}},
         }) {
        SCOPED_TRACE(row.function);
        EXPECT_EQ(checkDeclarations(kGlobals + row.function).errors(), row.errors);
    }
}

TEST(Functions, StatementsOfTheBody) {
    for (const Case& row : std::vector<Case>{
             {"void f() { int l = 2; l++; g = l; x = 0; setG(); ; { h = g; } }", {}},
             {"void f() { x < 5; }", {"Invalid expression in function @ x < 5"}},
             {"void f() { c; a; }",
              {"Invalid expression in function @ c", "Invalid expression in function @ a"}},
             {"void f() { b + c; i = 1; }", {"Type error @ b + c"}},
             // Both branches are walked whatever the condition.
             {"void f() { if (x) { i = x; } else { i = c; } }",
              {"Boolean expected @ x", "Incompatible types @ i = x", "Incompatible types @ i = c"}},
             {"void f() { while (x > 1) { i++; } }", {"Boolean expected @ x > 1"}},
             {"void f() { do { b++; } while (c); }",
              {"Boolean expected @ c", "Integer expected @ b++"}},
             {"void f() { for (i = 0; i < 3; i++) { g += i; } }", {}},
             {"void f() { for (c; x; i++) { } }",
              {"Invalid expression in function @ c", "Boolean expected @ x"}},
             {"void f() { for (q : int[0,3]) { g = q; } }", {}},
             {"typedef scalar[2] S; void f() { for (q : S) { } }", {}},
             {"void f() { for (q : bool) { i = c; } }",
              {"Scalar set or integer expected @ bool", "Incompatible types @ i = c"}},
             {"void f() { for (q : const int) { } }", {"Range expected @ const int"}},
             {"void f() { for (q : int[0,i]) { } }", {"Must be computable at compile time @ i"}},
         }) {
        SCOPED_TRACE(row.function);
        EXPECT_EQ(checkDeclarations(kGlobals + row.function).errors(), row.errors);
    }
}

TEST(Functions, LocalDeclarations) {
    for (const Case& row : std::vector<Case>{
             // Locals are set at run time: they may read and write the state.
             {"void f() { int l = setG(); int m = i + l; }", {}},
             {"void f(int p) { int l[2] = {p, i}; }", {}},
             {"void f() { typedef struct { int a; int b; } R; R l = {b: 1}; }",
              {"Incomplete initialiser @ {b: 1}"}},
             {"void f() { int l = (g = 1) + c; }",
              {"Type error @ (g = 1) + c", "Initialiser must not have side effects @ (g = 1) + c"}},
             {"void f() { int l = b + c; }", {"Type error @ b + c"}},
             {"void f() { int[0,i] l; }", {"Must be computable at compile time @ i"}},
         }) {
        SCOPED_TRACE(row.function);
        EXPECT_EQ(checkDeclarations(kGlobals + row.function).errors(), row.errors);
    }
}

TEST(Functions, ChangeAndDependencySetsNameOnlyWhatACallTouchesOfTheModel) {
    CheckedModel model = checkDeclarations(
        "int g; int h; int k;\n"
        "void f(int p, int &q) { int l; g = p; l = h; q = 1; }\n"
        "void w(int p) { p = 1; }\n"
        "int r() { return k; }\n"
        "void s() { for (q : int[0,2]) { g = r(); } }\n");
    ASSERT_TRUE(model.accepted) << ::testing::PrintToString(model.errors());
    auto sets = [&model](const char* name) {
        auto* record = static_cast<function_t*>(model.symbol(name).getData());
        std::set<std::string> changes, dependencies;
        for (const symbol_t& s : record->changes) changes.insert(s.getName());
        for (const symbol_t& s : record->dependencies) dependencies.insert(s.getName());
        return std::make_pair(changes, dependencies);
    };
    using Names = std::set<std::string>;
    EXPECT_EQ(sets("f"), std::make_pair(Names{"g"}, Names{"g", "h"}));
    EXPECT_EQ(sets("w"), std::make_pair(Names{}, Names{}));
    EXPECT_EQ(sets("r"), std::make_pair(Names{}, Names{"k"}));
    EXPECT_EQ(sets("s"), std::make_pair(Names{"g"}, Names{"g", "k", "r"}));
}

// A call adds what its callee reads, not the functions the callee calls in
// turn: along a chain of calls each function records the one it calls, and
// what the last one reads still reaches the first.
TEST(Functions, ChainsOfCallsRecordTheCalledFunctionOnly) {
    constexpr int kLength = 1000;
    std::string text = "int g; const int k = 3; int f0() { return k; } int v0() { return g; }\n";
    for (int n = 1; n < kLength; ++n) {
        const std::string here = std::to_string(n);
        const std::string below = std::to_string(n - 1);
        text += "int f" + here + "() { return f" + below + "(); } int v" + here + "() { return v" +
                below + "(); }\n";
    }
    const std::string last = std::to_string(kLength - 1);
    text += "const int c = f" + last + "(); const int d = v" + last + "();\n";
    CheckedModel model = checkDeclarations(text);
    EXPECT_EQ(model.errors(),
              std::vector<std::string>{"Must be computable at compile time @ v" + last + "()"});
    size_t recorded = 0;
    for (int n = 0; n < kLength; ++n) {
        for (const char* name : {"f", "v"}) {
            const std::string function = name + std::to_string(n);
            recorded +=
                static_cast<function_t*>(model.symbol(function).getData())->dependencies.size();
        }
    }
    // k or g, and the function called.
    EXPECT_EQ(recorded, 2u + 4u * (kLength - 1));
}

}  // namespace
}  // namespace QAMO::testing
