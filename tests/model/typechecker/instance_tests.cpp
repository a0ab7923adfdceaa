// Template parameters, the arguments of instantiations and the free parameters
// of the processes of the system line.

#include <gtest/gtest.h>

#include "check_support.h"

namespace QAMO::testing {
namespace {

const char* const kGlobals =
    "int[0,3] y; int[0,5] z; int[0,3] arr[2]; int i; const int five = 5; "
    "chan ch; urgent chan uch; bool flag;\n";

struct Case {
    std::string model;  // after the globals
    std::vector<std::string> errors;
};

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

}  // namespace
}  // namespace QAMO::testing
