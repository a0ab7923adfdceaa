// Model errors found by the compiler, with the text they are reported at.

#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "verifier/compiler/program.h"
#include "verifier/model/compile_error.h"

namespace compiler_testing {
namespace {

std::string withProcess(const std::string& globals, const std::string& edge = "") {
    return globals + "\nprocess P() { state A; init A; trans A -> A { " + edge + " }; }\nsystem P;";
}

TEST(CompileErrors, AreReportedAtTheirText) {
    for (const auto& [model, expected] : std::vector<std::pair<std::string, std::string>>{
             {withProcess("int[0,5] v = 6;"), "Initial value out of range @ int[0,5]"},
             {withProcess("const int z = 0; int a[10 / z];"), "Division by zero @ 10 / z"},
             {withProcess("const int A[3] = {1, 2, 3}; const int k = A[5]; int b[k];"),
              "Index out of range @ A[5]"},
             {withProcess("clock x;", "guard x > 268435456;"),
              "Clock constant is out of range @ x > 268435456"},
             {withProcess("clock x; const int C = -300000000;", "guard x - 0 >= C;"),
              "Clock constant is out of range @ x - 0 >= C"},
             {withProcess("clock x;", "assign x = 268435456;"),
              "Clock constant is out of range @ x = 268435456"},
             // The limit shrinks with the clock count (one clock more is
             // allowed for the model checker's own): closing a zone adds
             // paths of constants, which must not leave the bound encoding.
             {withProcess("clock x1, x2;", "guard x1 - x2 < -178956971;"),
              "Clock constant is out of range @ x1 - x2 < -178956971"},
             {withProcess("clock x1, x2, x3, x4, x5;", "guard x1 < 89478486;"),
              "Clock constant is out of range @ x1 < 89478486"},
             {withProcess("int[5,0] w;"), "Upper bound must be larger than lower bound @ int[5,0]"},
             {withProcess("int a[3] = {1, 2};"),
              "Wrong number of elements in array initialiser @ {1, 2}"},
             {withProcess("void f() { int[3,1] q; }"),
              "Upper bound must be larger than lower bound @ int[3,1]"},
             // The combinations of three selects: more than 2^64.
             {withProcess("int w;",
                          "select a : int[0,2147483647], b : int[0,2147483647], "
                          "c : int[0,2147483647];"),
              "Unrolling makes more than 1000000 copies @ int[0,2147483647]"},
             {withProcess("clock x;", "guard x < 268435455;"), "compiled"},
             {withProcess("clock x1, x2;", "guard x1 - x2 < -178956970;"), "compiled"},
             {withProcess("clock x1, x2, x3, x4, x5;", "guard x1 < 89478485;"), "compiled"},
         }) {
        EXPECT_EQ(compileError(model), expected) << model;
    }
}

// Quantifier ranges are constants: the copies of a whole nest are counted
// at its outermost quantifier, and a nest beyond the limit is refused there
// before any copy is compiled, in byte code or as a clock formula.
TEST(CompileErrors, QuantifierNestsBeyondTheLimitAreRefusedBeforeAnyCopy) {
    CompiledModel m = compileModel(withProcess("int w; clock x;"));
    const uint32_t code = m.compiler->getProgram()->size();
    for (const std::string& nest : {
             std::string("forall (a : int[0,9]) exists (b : int[0,9]) forall (c : int[0,9]) "
                         "exists (d : int[0,9]) forall (e : int[0,9]) exists (f : int[0,9]) "
                         "w + a + b + c + d + e + f >= 0"),
             std::string("forall (a : int[0,999]) exists (b : int[0,999]) x < a + b"),
             std::string("exists (a : int[0,0]) forall (b : int[0,999999]) w < b"),
         }) {
        SCOPED_TRACE(nest);
        try {
            m.predicate(nest);
            ADD_FAILURE() << "compiled";
        } catch (const CompileError& error) {
            EXPECT_STREQ(error.what(), "Unrolling makes more than 1000000 copies");
            EXPECT_EQ(m.model.textAt(error.getPosition().start, error.getPosition().end, nest),
                      nest.substr(nest.find(" (a ") - 6));
        }
        EXPECT_EQ(m.compiler->getProgram()->size(), code);
    }
    EXPECT_NE(m.predicate("forall (a : int[0,9]) exists (b : int[0,9]) x < a + b").get(), nullptr);
}

// The type checker refuses recursion already; the compiler does not rely on
// it, since static frames cannot hold two activations.
TEST(CompileErrors, RecursionIsRefusedAtTheCall) {
    EXPECT_EQ(compileError(withProcess("int f(int n) { return n > 0 ? f(n - 1) : 0; }"), true),
              "Recursive function calls are not supported @ f(n - 1)");
}

// One member of a set with many call sites: every member is laid out as
// wide as it, and the set then holds more values than a model may. The
// widest member compiled first or last, and a set that holds no more.
TEST(CompileErrors, SetsWhoseMembersArePaddedBeyondTheLimitAreRefused) {
    const auto model = [](const std::string& wide, int members) {
        return "process P(const int[0," + std::to_string(members - 1) +
               "] id) { int add(int k) { return k; }\n"
               "bool h() { return forall (i : int[0, id == " +
               wide + " ? 2199 : 0]) add(i) > 0; } state A; init A; }\nsystem P;";
    };
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::string>>{
             {model("2199", 2200), "Declaration is larger than 4194304 values @ const int[0,2199]"},
             {model("0", 2200), "Declaration is larger than 4194304 values @ const int[0,2199]"},
             {model("0", 20), "compiled"},
         }) {
        EXPECT_EQ(compileError(text), expected) << text;
    }
}

}  // namespace
}  // namespace compiler_testing
