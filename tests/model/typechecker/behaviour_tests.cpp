// Edges, location invariants, progress measures and channel priorities.

#include <gtest/gtest.h>

#include "check_support.h"
#include "model/template.h"

namespace QAMO::testing {
namespace {

// These declarations open each model built here, so a row can use the names without declaring
// them. setG() returns true but also writes g, which makes it a usable guard expression with a
// side effect. i and g can change at run time while one is a constant, and the compile-time rows
// depend on that difference. Changing a declaration affects rows in all the tests below.
const char* const kGlobals =
    "clock x; int i; bool b; chan c; urgent chan uc; broadcast chan bc; "
    "urgent broadcast chan ubc; int g; bool setG() { g = 1; return true; } "
    "void reset() { g = 0; } int ia[2]; chan ca[2][2]; const int one = 1;\n";

struct Case {
    std::string text;
    // Expected findings are in the "message @ text" form of describe(), in report order. The
    // vectors are compared whole, so an extra, lost or reordered finding fails the row.
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// The whole model goes into the trace because the rows share these two expectations, and a failure
// would otherwise not tell which row it came from. Errors and warnings are compared separately, so
// their order relative to each other is not tested.
void expectFindings(const std::string& model, const Case& row) {
    SCOPED_TRACE(model);
    CheckedModel checked = checkModel(model);
    EXPECT_EQ(checked.errors(), row.errors);
    EXPECT_EQ(checked.warnings(), row.warnings);
}

// Each row is the body of one edge from A to B, and the empty row covers an edge with no labels.
// With the guard x > 2, uc! and ubc? are rejected for urgency, bc? for being a broadcast receiver,
// and bc! passes. ubc? is both urgent and a broadcast receiver, yet it reports the urgency error
// alone. Among the updates without effect, the constant 1 is accepted silently while 0 draws the
// warning.
TEST(Edges, GuardsSynchronisationsAndUpdates) {
    for (const Case& row : std::vector<Case>{
             {"", {}, {}},
             {"guard x > 1 && i < 2; sync c!; assign i = 1, x = 0;", {}, {}},
             {"guard x != 3;",
              {"Expression of type (constraint) cannot be used as a guard @ x != 3"},
              {}},
             {"guard x - 1;", {"Expression of type (clock) cannot be used as a guard @ x - 1"}, {}},
             {"guard setG();", {"Guard must be side effect free @ setG()"}, {}},
             {"guard b + c;", {"Type error @ b + c"}, {}},
             {"guard x > 2; sync i!;", {"Channel expected @ i"}, {}},
             {"sync ca[i++][0]!;", {"Synchronisation must be side effect free @ ca[i++][0]!"}, {}},
             {"sync ca[i][1]?;", {}, {}},
             {"guard x > 2; sync uc!;", {"Clock guards are not allowed on urgent edges @ uc!"}, {}},
             {"guard i > 2; sync uc!;", {}, {}},
             // A guard that failed its own check counts as a clock guard.
             {"guard b + c; sync uc?;",
              {"Type error @ b + c", "Clock guards are not allowed on urgent edges @ uc?"},
              {}},
             {"guard x > 2; sync bc?;",
              {"Clock guards are not allowed on broadcast receivers @ bc?"},
              {}},
             {"guard x > 2; sync bc!;", {}, {}},
             {"guard x > 2; sync ubc?;",
              {"Clock guards are not allowed on urgent edges @ ubc?"},
              {}},
             {"assign reset();", {}, {}},
             {"assign 1;", {}, {}},
             {"assign 0;", {}, {"Expression does not have any effect @ 0"}},
             {"assign i + 1;", {}, {"Expression does not have any effect @ i + 1"}},
             {"assign x < 1;",
              {"Invalid assignment expression @ x < 1"},
              {"Expression does not have any effect @ x < 1"}},
             {"assign c, i = 1;", {"Incompatible type for comma expression @ c"}, {}},
             {"assign i = 1, c;", {"Incompatible type for comma expression @ c"}, {}},
             {"assign setG(), i;", {}, {}},
             {"select q : int[0,3]; guard ia[q] > 0; assign ia[q] = 1;", {}, {}},
             {"select q : int[0,i];", {"Must be computable at compile time @ i"}, {}},
         }) {
        // The row lands between the edge's braces, so its labels must bring their own semicolons.
        expectFindings(std::string(kGlobals) + "process P() { state A, B; init A; trans A -> B { " +
                           row.text + " }; }\nsystem P;",
                       row);
    }
}

// x > 3 and x == 3 have type guard, which an edge accepts but an invariant does not, since they
// bound the clock from below. An ill-typed invariant such as x <= c gives its type error alone,
// with no second error about invariants.
TEST(Locations, InvariantsAreSideEffectFreeUpperBounds) {
    for (const Case& row : std::vector<Case>{
             {"x <= 5 && i < 3", {}, {}},
             {"b", {}, {}},
             {"x > 3", {"Expression of type (guard) cannot be used as an invariant @ x > 3"}, {}},
             {"x == 3", {"Expression of type (guard) cannot be used as an invariant @ x == 3"}, {}},
             {"setG()", {"Invariant must be side effect free @ setG()"}, {}},
             {"x <= c", {"Type error @ x <= c"}, {}},
         }) {
        expectFindings(std::string(kGlobals) + "process P() { state A { " + row.text +
                           " }; init A; }\nsystem P;",
                       row);
    }
}

TEST(Locations, AnInvariantWithoutRatesIsStoredUnchanged) {
    CheckedModel model = checkModel(std::string(kGlobals) +
                                    "process P() { state A { x <= 5 && i < 3 }; init A; }\n"
                                    "system P;");
    // Stopping here on a rejected model matters, because front() on an empty template or location
    // list is undefined.
    ASSERT_TRUE(model.accepted);
    // The reference points into the system that model owns, so model has to stay alive while
    // location is used.
    const location_t& location = model.system->getTemplates().front().locations.front();
    EXPECT_EQ(location.invariant.toString(), "x <= 5 && i < 3");
    EXPECT_EQ(typeClass(location.invariant), "invariant");
    // No clock rate occurs in the invariant, so no cost expression is split off from it.
    EXPECT_TRUE(location.costRate.empty());
}

// A measure may have a guard before the colon, as in "i > 0 : i", or stand alone, as in "g". Guard
// and value are checked for different things: a boolean before the colon and a value after it.
// Unlike an ill-typed invariant, c + 1 gives two errors, its own type error and the one for not
// being a value.
TEST(ProgressMeasures, AreCheckedLikeAnyExpression) {
    for (const Case& row : std::vector<Case>{
             {"i > 0 : i; g;", {}, {}},
             {"x : i;", {"Progress measure must evaluate to a boolean @ x"}, {}},
             {"c;", {"Progress measure must evaluate to a value @ c"}, {}},
             {"b : c + 1;",
              {"Type error @ c + 1", "Progress measure must evaluate to a value @ c + 1"},
              {}},
         }) {
        expectFindings(std::string(kGlobals) +
                           "process P() { state A; init A; }\nsystem P; progress { " + row.text +
                           " }",
                       row);
    }
}

// An index may be a literal or a constant such as one, but not the variable i. The element check
// comes before the index check, so ia[i] reports "Channel expected" first. ca[0] leaves one
// dimension open and is still accepted.
TEST(ChannelPriorities, NameChannelsByConstantIndices) {
    for (const Case& row : std::vector<Case>{
             {"chan priority c < bc, ca[1][one] < default;", {}, {}},
             {"chan priority ia[0];", {"Channel expected @ ia[0]"}, {}},
             {"chan priority ca[i][0];", {"Must be computable at compile time @ i"}, {}},
             // The innermost index is examined first.
             {"chan priority ca[i][g];",
              {"Must be computable at compile time @ g", "Must be computable at compile time @ i"},
              {}},
             {"chan priority ia[i];",
              {"Channel expected @ ia[i]", "Must be computable at compile time @ i"},
              {}},
             // A mistyped index still types the element, so it is examined too.
             {"chan priority ca[c][0];",
              {"Incompatible type @ c", "Must be computable at compile time @ c"},
              {}},
             {"chan priority ca[0];", {}, {}},
         }) {
        // The priority declaration sits at global level, ahead of the process, and each row ends
        // it with its own semicolon.
        expectFindings(
            std::string(kGlobals) + row.text + "\nprocess P() { state A; init A; }\nsystem P;",
            row);
    }
}

}  // namespace
}  // namespace QAMO::testing
