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
        std::set<symbol_t> written, read;
        record->collectChanges(written);
        record->collectDependencies(read);
        std::set<std::string> changes, dependencies;
        for (const symbol_t& s : written) changes.insert(s.getName());
        for (const symbol_t& s : read) dependencies.insert(s.getName());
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
            std::set<symbol_t> read;
            static_cast<function_t*>(model.symbol(function).getData())->collectDependencies(read);
            recorded += read.size();
        }
    }
    // k or g, and the function called.
    EXPECT_EQ(recorded, 2u + 4u * (kLength - 1));
}

// The update hooks are checked before the walk reaches any function, when a
// call does nothing yet; what is found out then is not kept, and the checks
// that come after the function see what it does.
TEST(Functions, ACallDoesWhatItsFunctionDoesOnceTheFunctionIsChecked) {
    CheckedModel model = checkDeclarations(
        "int g; int w() { g = 1; return 0; }\n"
        "before_update { forall (i : int[0,1]) w() == i }\n"
        "void t() { bool b = forall (i : int[1,2]) w() == i; }\n");
    EXPECT_EQ(model.errors(),
              std::vector<std::string>{"Expression must be side effect free @ w() == i"});
}

// Chains of calls where every function also touches a variable of its own:
// reads g, writes h, or writes a cell of a, also through a reference
// parameter; in a fourth chain only the last function called writes. Each
// function records what its own body does and the one function it calls, so
// the records grow by a few entries per function, while what a call does as
// a whole, and every check that asks about it, still reaches down the chain.
TEST(Functions, ChainsOfCallsThatTouchVariablesRecordEachBodyOnce) {
    constexpr int kLength = 2000;
    std::string text =
        "int g0; int r0() { return g0; }\n"
        "int h0; int w0() { h0 = 1; return 0; }\n"
        "int a0[2]; int m0(int &p) { p = a0[0]; return 0; }\n"
        "int u0() { h0 = 2; return 0; }\n";
    for (int n = 1; n < kLength; ++n) {
        const std::string k = std::to_string(n);
        const std::string j = std::to_string(n - 1);
        text += "int g" + k + "; int r" + k + "() { return g" + k + " + r" + j + "(); }\n";
        text += "int h" + k + "; int w" + k + "() { h" + k + " = 1; return w" + j + "(); }\n";
        text += "int a" + k + "[2]; int m" + k + "(int &p) { a" + k + "[p % 2] = p; return m" + j +
                "(a" + k + "[1]); }\n";
        text += "int u" + k + "() { return u" + j + "(); }\n";
    }
    const std::string last = std::to_string(kLength - 1);
    text += "const int c = r" + last + "();\n";
    text += "void t() { bool b = forall (i : int[0,1]) u" + last + "() == i; " +
            "bool d = forall (i : int[0,1]) w" + last + "() == i; }\n";
    CheckedModel model = checkDeclarations(text);
    EXPECT_EQ(model.errors(), (std::vector<std::string>{
                                  "Must be computable at compile time @ r" + last + "()",
                                  "Expression must be side effect free @ u" + last + "() == i",
                                  "Expression must be side effect free @ w" + last + "() == i"}));

    auto record = [&model](const std::string& name) {
        return static_cast<const function_t*>(model.symbol(name).getData());
    };
    size_t recorded = 0;
    for (int n = 0; n < kLength; ++n) {
        for (const char* chain : {"r", "w", "m", "u"}) {
            const function_t* f = record(chain + std::to_string(n));
            recorded += f->changes.size() + f->dependencies.size() + f->calls.size();
        }
    }
    // At the bottom: r0 reads g0, w0 and u0 write and read h0, m0 reads a0.
    // Above: each function reads the function it calls and calls it (2); r
    // reads g (1), w writes and reads h (2), m writes and reads its a (2).
    EXPECT_EQ(recorded, 6u + 13u * (kLength - 1));

    std::set<symbol_t> read, written, writtenThroughCells;
    record("r" + last)->collectDependencies(read);
    record("w" + last)->collectChanges(written);
    record("m" + last)->collectChanges(writtenThroughCells);
    EXPECT_EQ(read.size(), kLength + 1u);  // every g, and the function called
    EXPECT_EQ(written.size(), size_t{kLength});
    EXPECT_EQ(writtenThroughCells.size(), kLength - 1u);  // m0 writes only its parameter
}

}  // namespace
}  // namespace QAMO::testing
