// Declared types, variable declarations and their initialisers.

#include <gtest/gtest.h>

#include "check_support.h"

namespace QAMO::testing {
namespace {

struct Case {
    // Global declarations alone; checkDeclarations adds the process and system line that complete
    // the model.
    std::string declarations;
    std::vector<std::string> errors;
};

// Checks three things for each row: nothing goes to standard error, the errors match in order, and
// the model is accepted exactly when no error is expected. Warnings are not compared.
void expectErrors(const Case& row) {
    SCOPED_TRACE(row.declarations);
    ::testing::internal::CaptureStderr();
    CheckedModel model = checkDeclarations(row.declarations);
    // Reading the captured text also ends the capture. That has to happen once per row, since the
    // framework allows one capture of standard error at a time.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(model.errors(), row.errors);
    EXPECT_EQ(model.accepted, row.errors.empty());
}

// A named type is checked through its uses: the typedef of int[0,n] gives no error by itself, but
// gives one for each of v1 and v2, at the same place in the typedef. An array size covers its
// brackets, so a clock used as a size is reported as [x], first for its type and then for not
// being constant.
TEST(DeclaredTypes, PrefixesRangesAndReferences) {
    for (const Case& row : std::vector<Case>{
             {"const int[0,3] ci = 1; const bool cb = true; meta int m; "
              "const int ca[2] = {1, 2}; meta bool mb[2];",
              {}},
             {"urgent chan uc; broadcast chan bc; urgent broadcast chan ubc; chan cs[2];", {}},
             {"urgent int ui;", {"Prefix only allowed for locations and channels @ urgent int"}},
             {"broadcast bool bb;", {"Prefix only allowed for channels @ broadcast bool"}},
             // The clock under the meta prefix is at fault, where the name was defined.
             {"typedef clock C; meta C mc;",
              {"This type cannot be declared const or meta @ clock"}},
             {"typedef chan D; meta D md[2];",
              {"This type cannot be declared const or meta @ chan"}},
             {"int n; int[0,n] v;", {"Must be computable at compile time @ n"}},
             {"int[0,true] v;", {"Integer expected @ true"}},
             {"clock x; int a[x];",
              {"Integer expected @ [x]", "Must be computable at compile time @ [x]"}},
             // Only the bound's own error when the bound is ill typed.
             {"clock x; bool b; int[0, b + x] v;", {"Type error @ b + x"}},
             // A named type is checked wherever it is used.
             {"int n; typedef int[0,n] T; T v1; T v2;",
              {"Must be computable at compile time @ n", "Must be computable at compile time @ n"}},
             {"int n; typedef int[0,n] T;", {}},
             {"void f(int &p, bool &q, int &r[2], chan &s, clock &t) { }", {}},
             {"void f(void &v) { }", {"Reference to this type not allowed @ void"}},
             {"void f(urgent int u) { }",
              {"Prefix only allowed for locations and channels @ urgent int"}},
             {"const int N = 2; typedef scalar[N] S; S s; int a[S]; meta S ms;", {}},
         }) {
        expectErrors(row);
    }
}

// What counts is whether the initialiser depends on state. k * 3 passes because k is constant,
// while w = v fails because v is not, even though v has a constant initialiser. Likewise get()
// reads the variable g and is rejected, but twice(2) depends on its argument alone and is
// accepted. For arrays, field names are refused and a nested list is refused where the element is
// a scalar, but three values for int v[2] draw no error.
TEST(VariableInitialisers, MustBeComputableAtCompileTimeAndFitTheType) {
    for (const Case& row : std::vector<Case>{
             {"int v;", {}},
             {"const int k = 2; int v = k * 3; const int w = v;",
              {"Must be computable at compile time @ v"}},
             {"int y; int v = y;", {"Must be computable at compile time @ y"}},
             {"int v = 1 + true;", {}},
             {"chan c; int v = c + 1;", {"Type error @ c + 1"}},
             {"int g; int get() { return g; } const int v = get();",
              {"Must be computable at compile time @ get()"}},
             {"int twice(int p) { return 2 * p; } const int v = twice(2);", {}},
             {"int v[2] = {1, 2, 3};", {}},
             {"int v[2] = {a: 1, 2};", {"Field name not allowed in array initialiser @ 1"}},
             // An element whose type is a named type is not a named element.
             {"typedef const int[0,5] C; C c = 3; int v[2] = {c, 1};", {}},
             {"struct { int a; int b; } v = 1;", {"Invalid initialiser @ 1"}},
             {"int v = {1};", {"Invalid initialiser @ {1}"}},
             {"bool v[2] = {1, {2}};", {"Invalid initialiser @ {2}"}},
         }) {
        expectErrors(row);
    }
}

// An unnamed value goes to the field after the last one filled. In {b: 1, 2} the name b moves to
// the final field, so 2 is in excess, and a is still unset, which adds the incomplete error for
// the whole list. In {a: 1, {2}} the bad value still takes up b, so no incomplete error follows.
// Errors about a named entry cover its value and not the name: the second a in {a: 1, a: 2} is
// reported at 2.
TEST(VariableInitialisers, RecordListsFillFieldsInOrderOrByName) {
    const std::string record = "typedef struct { int a; int b; } R; ";
    struct RecordCase {
        const char* list;
        std::vector<std::string> errors;
    };
    for (const RecordCase& row : std::vector<RecordCase>{
             {"{1, 2}", {}},
             {"{b: 2, a: 1}", {}},
             {"{1}", {"Incomplete initialiser @ {1}"}},
             {"{1, 2, 3}", {"Excess elements in intialiser @ 3"}},
             {"{a: 1, a: 2}",
              {"Multiple initialisers for field @ 2", "Incomplete initialiser @ {a: 1, a: 2}"}},
             {"{c: 1}", {"Unknown field @ 1", "Incomplete initialiser @ {c: 1}"}},
             {"{b: 1, 2}",
              {"Excess elements in intialiser @ 2", "Incomplete initialiser @ {b: 1, 2}"}},
             {"{b: 2, 1}",
              {"Excess elements in intialiser @ 1", "Incomplete initialiser @ {b: 2, 1}"}},
             {"{a: 1, {2}}", {"Invalid initialiser @ {2}"}},
         }) {
        // The typedef comes first so that R is known when v is declared. Findings quote text and
        // not positions, so the prefix does not disturb the expected strings.
        expectErrors({record + "R v = " + row.list + ";", row.errors});
    }
}

// v5 shows the reordering at two levels. The list names r before a, and inside r it names b before
// a. The record declares a first, so {7, 8} moves to the front, and r becomes { 5, 6 }. v6 shows
// that a scalar initialiser is kept as an expression: it prints as 2 + 3 and is not folded to 5.
TEST(VariableInitialisers, ListsAreStoredInTheShapeOfTheDeclaredType) {
    CheckedModel model = checkDeclarations(
        "typedef struct { int a; int b; } R;\n"
        "int v1[3] = {1, 2, 3};\n"
        "R v2 = {b: 2, a: 1};\n"
        "R v3 = {a: 1, b: 2};\n"
        "R v4[2] = {{1, 2}, {b: 4, a: 3}};\n"
        "struct { int a[2]; R r; } v5 = {r: {b: 6, a: 5}, a: {7, 8}};\n"
        "int v6 = 2 + 3;\n");
    // A rejected model would make the lookups below misleading, so the test stops here and prints
    // the errors.
    ASSERT_TRUE(model.accepted) << ::testing::PrintToString(model.errors());
    EXPECT_EQ(model.initialiser("v1"), "{ 1, 2, 3 }");
    EXPECT_EQ(model.initialiser("v2"), "{ 1, 2 }");
    EXPECT_EQ(model.initialiser("v3"), "{ 1, 2 }");
    EXPECT_EQ(model.initialiser("v4"), "{ { 1, 2 }, { 3, 4 } }");
    EXPECT_EQ(model.initialiser("v5"), "{ { 7, 8 }, { 5, 6 } }");
    EXPECT_EQ(model.initialiser("v6"), "2 + 3");

    // Unlike initialiser(), this does not test for a missing variable, so name must be one
    // declared above.
    auto stored = [&model](const char* name) {
        return static_cast<variable_t*>(model.symbol(name).getData())->initialiser;
    };
    // Rebuilt lists carry the declared type; a list naming every field in order
    // fits the record as written and is kept.
    EXPECT_EQ(stored("v1").getType(), model.symbol("v1").getType());
    EXPECT_EQ(stored("v2").getType(), model.symbol("v2").getType());
    // v2 and v3 print the same text, so the type is what tells a rebuilt list from a kept one.
    EXPECT_NE(stored("v3").getType(), model.symbol("v3").getType());
    // Element 1 is {b: 4, a: 3}, which had to be reordered. The nested list therefore carries the
    // array's element type.
    EXPECT_EQ(stored("v4")[1].getType(), model.symbol("v4").getType().getSub());
}

// The error is the only report: the server's standard error is not the
// client's to fill.
TEST(VariableInitialisers, AnInitialiserReadingTheStateIsReportedAsAnErrorOnly) {
    ::testing::internal::CaptureStderr();
    // One initialiser is a compound expression and the other a bare variable, so both forms are
    // covered. The second error also shows that checking goes on after the first.
    CheckedModel model = checkDeclarations("int y; int w; int v = y + 1; int u = w;");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(model.errors(),
              (std::vector<std::string>{"Must be computable at compile time @ y + 1",
                                        "Must be computable at compile time @ w"}));
}

}  // namespace
}  // namespace QAMO::testing
