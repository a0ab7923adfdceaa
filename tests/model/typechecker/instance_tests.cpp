// Template parameters, the arguments of instantiations and the free parameters
// of the processes of the system line.

#include <gtest/gtest.h>

#include "check_support.h"

namespace QAMO::testing {
namespace {

// Checks how template parameters are bound, either by an instantiation or by naming the template
// on the system line, which leaves them free. Each row is a small model in text form: it is built
// and checked as a whole, and its complete error list is compared with the row, so an empty list
// means that nothing may be reported. The first two tests put these globals before each row. The
// third instead wraps the row's declarations in a template and follows its parameter into array
// sizes.
const char* const kGlobals =
    "int[0,3] y; int[0,5] z; int[0,3] arr[2]; int i; const int five = 5; "
    "chan ch; urgent chan uch; bool flag;\n";

struct Case {
    std::string model;  // after the globals
    std::vector<std::string> errors;
};

// The range of a reference argument must match the parameter's: y fits int[0,3], z with int[0,5]
// does not. A const reference also takes arr[i], which a plain one refuses. Value arguments must
// be computable beforehand, so five + 1 passes and i fails. Urgency counts one way only: uch is
// refused for chan &, while ch is accepted for urgent chan &. In the row with P and Q only Q is
// reported, as its j is not const.
TEST(Instances, ArgumentsAreCheckedAgainstTheirParameters) {
    for (const Case& row : std::vector<Case>{
             {"process T() { state A; init A; } P = T(); system P;", {}},
             {"process T(int[0,3] &p) { state A; init A; } P = T(y); system P;", {}},
             {"process T(int[0,3] &p) { state A; init A; } P = T(z); system P;",
              {"Range of argument does not match range of formal parameter @ z"}},
             {"process T(int[0,3] &p) { state A; init A; } P = T(5); system P;",
              {"Reference parameter requires left value argument @ 5"}},
             // The element's place depends on the state.
             {"process T(int[0,3] &p) { state A; init A; } P = T(arr[i]); system P;",
              {"Incompatible argument @ arr[i]"}},
             {"process T(const int[0,3] &p) { state A; init A; } P = T(arr[i]); system P;", {}},
             {"process T(int[0,3] &p) { state A; init A; } P = T(arr[1]); system P;", {}},
             {"process T(int v) { state A; init A; } P = T(i); system P;",
              {"Must be computable at compile time @ i"}},
             {"process T(int v) { state A; init A; } P = T(true); system P;", {}},
             {"process T(const int v) { state A; init A; } P = T(five + 1); system P;", {}},
             {"process T(int v) { state A; init A; } P = T(i = 1); system P;",
              {"Argument must be side effect free @ i = 1"}},
             {"process T(int v) { state A; init A; } P = T(ch); system P;",
              {"Must be computable at compile time @ ch"}},
             {"process T(chan &c) { state A; init A; } P = T(uch); system P;",
              {"Incompatible channel type @ uch"}},
             {"process T(urgent chan &c) { state A; init A; } P = T(ch); system P;", {}},
             {"process T(int v, chan &c) { state A; init A; } P = T(flag + ch, ch); system P;",
              {"Type error @ flag + ch"}},
             // An instantiation's own parameters bind those of the template.
             {"process T(const int v) { state A; init A; } "
              "P(const int[0,1] j) = T(j); Q(int[0,1] j) = T(j); system P, Q;",
              {"Must be computable at compile time @ j"}},
             {"process T(urgent int u) { state A; init A; } system T;",
              {"Prefix only allowed for locations and channels @ urgent int"}},
         }) {
        SCOPED_TRACE(row.model);
        CheckedModel model = checkModel(kGlobals + row.model);
        EXPECT_EQ(model.errors(), row.errors);
    }
}

// A free parameter needs a type with limits: int[0,3] and a scalar set have them, a plain int does
// not, and bool is refused as well. Errors quote the parameter's type, not its name. The last row
// breaks both rules and gets both errors, the one about the type first.
TEST(Instances, FreeProcessParametersAreBoundedAndSizeNoArray) {
    for (const Case& row : std::vector<Case>{
             {"process T(int[0,3] p, const int[1,2] q) { state A; init A; } system T;", {}},
             {"typedef scalar[2] S; process T(S s) { state A; init A; } system T;", {}},
             {"process T(bool p) { state A; init A; } system T;",
              {"Free process parameters must be a bounded integer or scalar. @ bool"}},
             {"process T(chan &p) { state A; init A; } system T;",
              {"Free process parameters must be a bounded integer or scalar. @ chan"}},
             {"process T(const int p) { state A; init A; } system T;",
              {"Free process parameters must be a bounded integer or scalar. @ const int"}},
             {"process T(const int[1,3] n) { int a[n]; state A; init A; } system T;",
              {"Free process parameters must not be used directly or indirectly in an array "
               "declaration. @ const int[1,3]"}},
             // Bound by an instantiation, the parameter is no longer free.
             {"process T(const int[1,3] n) { int a[n]; state A; init A; } P = T(2); system P;", {}},
             {"process T(const int n) { int a[n]; state A; init A; } system T;",
              {"Free process parameters must be a bounded integer or scalar. @ const int",
               "Free process parameters must not be used directly or indirectly in an array "
               "declaration. @ const int"}},
         }) {
        SCOPED_TRACE(row.model);
        CheckedModel model = checkModel(kGlobals + row.model);
        EXPECT_EQ(model.errors(), row.errors);
    }
}

// A size read through a function, a constant or a chain of them depends on
// the parameter as much as one that names it.
TEST(Instances, FreeProcessParametersReachNoArraySizeThroughFunctions) {
    // Rows append the type of the parameter that is still free, which shows whose parameter was
    // blamed.
    const std::string refused =
        "Free process parameters must not be used directly or indirectly in an array "
        "declaration. @ ";
    struct Row {
        std::string declarations;  // of a template W with parameter const int[0,2] id
        // Decides whether id is bound: W alone leaves it free, W(1) fixes it.
        std::string system;
        std::vector<std::string> errors;
    };
    // With id from 0 to 2, a size of 3 - id would vary from 3 down to 1. The refused rows pass
    // that value through a second function, a local, a constant or a scalar set. With V the blame
    // falls on j, hence int[0,1] and not int[0,2]. Reading id elsewhere does no harm: twice(2)
    // depends only on its own a, and f, which reads id, is not called for a size.
    for (const Row& row : std::vector<Row>{
             {"int sz() { return 3 - id; } int b[sz()];",
              "system W;",
              {refused + "const int[0,2]"}},
             {"int base() { return 3 - id; } int sz() { return base() * 1; } int b[sz()];",
              "system W;",
              {refused + "const int[0,2]"}},
             {"int sz() { int k = 3 - id; return k; } int b[sz()];",
              "system W;",
              {refused + "const int[0,2]"}},
             {"int sz() { int k; k = 3 - id; return k; } int b[sz()];",
              "system W;",
              {refused + "const int[0,2]"}},
             {"int sz() { return 3 - id; } const int n = sz(); int b[n];",
              "system W;",
              {refused + "const int[0,2]"}},
             {"const int k = 3 - id; int sz() { return k; } int b[sz()];",
              "system W;",
              {refused + "const int[0,2]"}},
             {"int sz() { return 3 - id; } typedef scalar[sz()] S; S s;",
              "system W;",
              {refused + "const int[0,2]"}},
             // Through an instantiation the free parameter is the instance's own.
             {"int sz() { return 3 - id; } int b[sz()];",
              "V(const int[0,1] j) = W(j); system V;",
              {refused + "const int[0,1]"}},
             // Bound, or never read on the way to a size, the parameter is fine.
             {"int sz() { return 3 - id; } int b[sz()];", "P = W(1); system P;", {}},
             {"int sz() { return 3; } int b[sz()]; int c = id;", "system W;", {}},
             {"int twice(int a) { return 2 * a; } int b[twice(2)]; int f() { return id; }",
              "system W;",
              {}},
         }) {
        SCOPED_TRACE(row.declarations + " " + row.system);
        // The globals are left out here, so a row can use only id and what it declares itself.
        CheckedModel model = checkModel("process W(const int[0,2] id) { " + row.declarations +
                                        " state A; init A; } " + row.system);
        EXPECT_EQ(model.errors(), row.errors);
    }
}

}  // namespace
}  // namespace QAMO::testing
