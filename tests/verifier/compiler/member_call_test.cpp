// Calls of the functions of process-set members, as queries make them, run
// on the initial state. A call among the arguments of another call names
// its member while the outer call's member is chosen; both must still reach
// their own frames and return links. Values worked out by hand:
//   W(id), id in [0,2]: v = id + 1, f() = 11 id + 1, add(k) = k + id + 1,
//   get(r) = r + id + 1, both() = add(f()) = 12 id + 2, pair() = {id, 10 v};
//   U(a, b), a in [0,1], b in [0,2]: v = 3 a + b, f() = 10 v, add(k) = k + v;
//   g(k) = 2 k; n = 1, p = 0, q = 1 choose members when the code runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compile_fixture.h"
#include "verifier/model/bug.h"
#include "verifier/model/cannot_evaluate_expression.h"

namespace compiler_testing {
namespace {

const char* const kSets =
    "typedef struct { int a; int b; } Pair;\n"
    "int[0,2] n = 1; int[0,1] p = 0; int[0,2] q = 1;\n"
    "int g(int k) { return 2 * k; }\n"
    "process W(const int[0,2] id) {\n"
    "  int v = id + 1;\n"
    "  int f() { return id * 10 + v; }\n"
    "  int add(int k) { return k + v; }\n"
    "  int get(const int &r) { return r + v; }\n"
    "  int[id * 12 + 2, id * 12 + 2] both() { return add(f()); }\n"
    "  Pair pair() { Pair r = { id, v * 10 }; return r; }\n"
    "  state A; init A;\n"
    "}\n"
    "process U(const int[0,1] a, const int[0,2] b) {\n"
    "  int v = a * 3 + b;\n"
    "  int f() { return v * 10; }\n"
    "  int add(int k) { return k + v; }\n"
    "  state A; init A;\n"
    "}\n"
    "system W, U;";

// The value of a query's term, or what stopped its evaluation.
std::string valueOf(CompiledModel& m, const std::string& text) {
    try {
        ExpressionRef compiled = m.compiler->buildExpression(m.expression(text));
        StateHolder state(m.system->getInitialState());
        return std::to_string(compiled->evaluate(state.get()));
    } catch (const CannotEvaluateExpression& error) {
        return std::string("error: ") + error.what();
    } catch (const Bug& bug) {
        return std::string("bug: ") + bug.what();
    }
}

TEST(MemberCalls, NestedCallsReachTheirOwnMembers) {
    CompiledModel m = compileModel(kSets);
    struct Row {
        const char* text;
        const char* value;
    };
    for (const Row& row : std::vector<Row>{
             // Same member, another member, the last member, either side.
             {"W(0).add(W(0).f())", "2"},
             {"W(1).add(W(0).f())", "3"},
             {"W(1).add(W(2).f())", "25"},
             {"W(2).add(W(0).f())", "4"},
             {"W(0).f() * 100 + W(1).add(W(0).f())", "103"},
             {"W(2).add(W(1).add(W(0).f()))", "6"},
             {"W(1).get(W(2).f())", "25"},
             {"W(1).get(W(1).f())", "14"},
             {"W(0).add(W(2).pair().b) + W(1).add(W(0).pair().a)", "33"},
             // Functions calling their member's own functions.
             {"W(2).add(W(0).both())", "5"},
             {"W(0).add(W(2).both())", "27"},
             // Global functions around and inside member calls.
             {"g(W(1).add(W(0).f()))", "6"},
             {"W(0).add(g(W(2).f()))", "47"},
             // Under quantifiers over the set's index.
             {"forall (i : int[0,2]) W(i).add(W(i).f()) == 12 * i + 2", "1"},
             {"forall (i : int[0,1]) W(i + 1).add(W(i).f()) == 12 * i + 3", "1"},
             {"exists (i : int[0,2]) W(2).add(W(i).f()) == 15", "1"},
             {"exists (i : int[0,2]) W(0).add(W(i).f()) == 15", "0"},
             // Members chosen when the code runs, inside and around others.
             {"W(n).add(W(0).f())", "3"},
             {"W(0).add(W(n).f())", "13"},
             {"W(n).add(W(n).f())", "14"},
             {"W(2).add(W(n).add(W(0).f()))", "6"},
             {"W(n).get(W(2).f())", "25"},
             {"W(0).add(W(n).pair().b)", "21"},
             // Sets of two parameters.
             {"U(0,0).add(U(1,2).f())", "50"},
             {"U(1,2).add(U(0,1).f())", "15"},
             {"U(0,1).add(U(0,1).f())", "11"},
             {"U(1,0).add(U(0,2).add(U(0,1).f()))", "15"},
             {"forall (i : int[0,1]) forall (j : int[0,2]) U(i,j).add(U(i,j).f()) == "
              "11 * (3 * i + j)",
              "1"},
             {"forall (i : int[0,1]) exists (j : int[0,2]) U(1 - i, j).add(U(i, 2 - j).f()) == "
              "23 + 18 * i",
              "1"},
             {"U(1,0).add(U(p,q).add(U(0,0).f()))", "4"},
             {"U(0,1).add(U(p,q).f())", "11"},
             {"W(1).add(U(1,1).add(W(0).f()))", "7"},
         }) {
        EXPECT_EQ(valueOf(m, row.text), row.value) << row.text;
    }
}

}  // namespace
}  // namespace compiler_testing
