// Models and queries that ask for unbounded stack, time or memory: operator
// chains as long as the text, types nested as deep, loops that never end,
// unrolling and arrays over a billion values. Each is answered in the protocol, and the session
// then loads and checks a small model as usual.
//
// Expected answers are written with "|" for each line end.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/server/server_process.h"
#include "tests/server/session_text.h"

namespace {

const char* const kServer = TESSEL_SERVER_PATH;

// `count` copies of `term` joined by `op`.
std::string chain(const std::string& term, const std::string& op, int count) {
    std::string text = term;
    for (int k = 1; k < count; ++k) text += " " + op + " " + term;
    return text;
}

const std::string kNormalFormTooLarge =
    "State formula has more than 1048576 atoms in disjunctive normal form";

// (x > 0 || w == 1) && ... && (x > count - 1 || w == 1)
std::string conjoinedDisjunctions(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        if (k > 0) text += " && ";
        text += "(x > " + std::to_string(k) + " || w == 1)";
    }
    return text;
}

struct Parts {
    std::string declarations;
    std::string guard;
    std::string update;
    std::string select;
};

// One template P with an edge from a to b, whose labels are the parts.
std::string model(const Parts& parts) {
    auto label = [](const char* kind, const std::string& text) {
        return text.empty() ? std::string()
                            : "<label kind=\"" + std::string(kind) + "\">" + escaped(text) +
                                  "</label>";
    };
    return "newXMLSystem2\n<nta><declaration>" + escaped(parts.declarations) +
           "</declaration><template><name>P</name>"
           "<location id=\"a\"><name>a</name></location>"
           "<location id=\"b\"><name>b</name></location><init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"b\"/>" +
           label("select", parts.select) + label("guard", parts.guard) +
           label("assignment", parts.update) +
           "</transition></template><system>system P;</system></nta>\n.\n";
}

std::string query(const std::string& text) {
    return "modelCheck\n" + text + "\n.\n";
}

// After the case, a small model loads and its query is answered.
const std::string kAfterwards =
    "newXMLSystem2\n<nta><declaration>int k;</declaration><template><name>S</name>"
    "<location id=\"s\"><name>s</name></location><init ref=\"s\"/></template>"
    "<system>system S;</system></nta>\n.\n" +
    query("E<> k == 0");
const std::string kAfterwardsAnswer = lines("ok|.|1|k .|t(0) .|S|S|.|.|ok|T|-1 0 |");

struct Case {
    const char* name;
    std::string input;
    std::string answer;     // before the small model's
    rlim_t stack = 0;       // the server's stack limit in bytes; 0 keeps the test's
    // Makes the case when it runs. Every process of this binary lists all
    // cases, one process a case: inputs of a megabyte and more are made only
    // by the process that runs them.
    std::function<Case()> make = {};
};

Case lazy(const char* name, std::function<Case()> make) {
    Case c{name, "", "", 0, std::move(make)};
    return c;
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// Runs the server with the case's stack limit (inherited at spawn).
ServerRun runCase(const Case& c) {
    rlimit saved{};
    getrlimit(RLIMIT_STACK, &saved);
    if (c.stack != 0) {
        rlimit small = saved;
        small.rlim_cur = c.stack;
        setrlimit(RLIMIT_STACK, &small);
    }
    ServerRun run = runServer(kServer, c.input + kAfterwards);
    setrlimit(RLIMIT_STACK, &saved);
    return run;
}

class InputLimits : public testing::TestWithParam<Case> {};

TEST_P(InputLimits, AreAnsweredAndTheSessionGoesOn) {
    const Case c = GetParam().make ? GetParam().make() : GetParam();
    const ServerRun run = runCase(c);
    EXPECT_EQ(run.output, "ok\n.\n" + c.answer + kAfterwardsAnswer);
    EXPECT_EQ(run.status, 0);
}

// ---- operator chains ----------------------------------------------------------
//
// With a stack of 256 KiB a walk that recursed once per operator gave out
// after about 400 terms (fewer in the sanitizer build); every walk on the
// way from the text to the answer follows a chain of 1,500 by a loop.

constexpr rlim_t kSmallStack = rlim_t{256} << 10;
constexpr int kTerms = 1500;

const std::string kChainDeclarations = "const int v = 1; const bool t = true; clock x; int w;";
const std::string kChainLoaded = lines("ok|.|1|w .|t(0) x .|P|P|.|.|");

Case chainCase(const char* name, Parts parts, const std::string& property,
               const std::string& answer, rlim_t stack = kSmallStack) {
    parts.declarations = kChainDeclarations + parts.declarations;
    return {name, model(parts) + query(property), answer, stack};
}

// `count` functions, each but the first returning what the one before returns.
std::string calls(int count) {
    std::string text = "int f0() { return 1; }";
    for (int k = 1; k < count; ++k) {
        text += " int f" + std::to_string(k) + "() { return f" + std::to_string(k - 1) + "(); }";
    }
    return text;
}

std::vector<Case> chains() {
    const std::string sum = chain("v", "+", kTerms);
    const std::string conjunction = chain("t", "&&", kTerms);
    const std::string implication = chain("t", "imply", kTerms);
    const std::string reached = kChainLoaded + lines("ok|T|-1 0 |");
    return {
        chainCase("SumInAGuard", {"", sum + " > 0", "", ""}, "E<> P.b", reached),
        chainCase("ConjunctionInAGuard", {"", conjunction, "", ""}, "E<> P.b", reached),
        chainCase("ImplicationInAGuard", {"", implication, "", ""}, "E<> P.b", reached),
        chainCase("DisjunctionInAnUpdate", {"", "", "w = (" + chain("t", "||", kTerms) + ")", ""},
                  "E<> P.b && w == 1", reached),
        chainCase("CommaInAnUpdate", {"", "", chain("w = 1", ",", kTerms), ""},
                  "E<> P.b && w == 1", reached),
        chainCase("DifferenceInAnUpdate", {"", "", "w = " + chain("v", "-", kTerms), ""},
                  "E<> P.b && w == 2 - " + std::to_string(kTerms), reached),
        chainCase("SumInAnInitialiser", {" int[0,10000] s = " + sum + ";", "", "", ""},
                  "E<> s == " + std::to_string(kTerms),
                  lines("ok|.|1|w s .|t(0) x .|P|P|.|.|ok|T|-1 0 |")),
        chainCase("SumInAFunction", {" int f() { return " + sum + "; }", "f() > 1", "", ""},
                  "E<> P.b", reached),
        // Each function calls the one before; the update's call is followed
        // down the chain to see whether it sets a clock.
        chainCase("CallsInAnUpdate",
                  {" " + calls(kTerms), "", "w = f" + std::to_string(kTerms - 1) + "()", ""},
                  "E<> P.b && w == 1", reached),
        chainCase("SumInAQuery", {}, "E<> " + sum + " == " + std::to_string(kTerms), reached),
        chainCase("ImplicationInAQuery", {}, "A[] " + implication, reached),
        chainCase("SumBoundingAClock", {}, "E<> x > " + sum, reached),
        chainCase("SumWithAClockInAQuery", {}, "E<> x + " + sum + " < 3",
                  kChainLoaded + lines("ok|F|-1 0 |")),
        lazy("TwoHundredThousandTerms",
             [] {
                 // The last term of a sum is a channel: the error spans the whole guard.
                 const std::string longSum = chain("v", "+", 200000) + " + c";
                 return Case{"TwoHundredThousandTerms",
                             model({kChainDeclarations + " chan c;", longSum + " > 0", "", ""}) +
                                 query("E<> true"),
                             lines("ok|error|/nta/template[1]/transition[1]/label[1].|1 1 1 " +
                                   std::to_string(longSum.size() + 1) +
                                   "|Type error.|.|0|error|No system received|.|"),
                             kSmallStack};
             }),
        // State formulas are evaluated, negated and split by recursion over
        // their connectives and clock comparisons: their number is bounded,
        // so that the usual stack holds them.
        chainCase("ClockFormulaAtItsLimit", {}, "A[] " + chain("x >= 0", "||", 1000), reached,
                  0),
        chainCase("ClockFormulaBeyondItsLimit", {}, "E<> " + chain("x > 1", "||", 1001),
                  kChainLoaded +
                      lines("error|State formula has more than 2000 connectives and clock "
                            "comparisons|.|"),
                  0),
        // A conjunction of n disjunctions has 2^n disjuncts in normal form,
        // which the searches split states by: 16 of them fit.
        chainCase("NormalFormAtItsLimit", {}, "E<> " + conjoinedDisjunctions(16), reached, 0),
        chainCase("NormalFormBeyondItsLimit", {}, "E<> " + conjoinedDisjunctions(40),
                  kChainLoaded + lines("error|" + kNormalFormTooLarge + "|.|"), 0),
        // Leads-to splits by the negation of its right-hand side.
        chainCase("NegatedNormalFormBeyondItsLimit", {},
                  "w == 0 --> not (" + conjoinedDisjunctions(40) + ")",
                  kChainLoaded + lines("error|" + kNormalFormTooLarge + "|.|"), 0),
    };
}

INSTANTIATE_TEST_SUITE_P(Chains, InputLimits, testing::ValuesIn(chains()), caseName);

// ---- evaluation ---------------------------------------------------------------

const std::string kEndless = "int endless() { while (true) {} return 1; } ";
const std::string kStepLimit = "Evaluation takes more than 10000000 loop iterations and calls";
const std::string kUnrollLimit = "Unrolling makes more than 1000000 copies";
const std::string kLoaded = lines("ok|.|1|w .|t(0) .|P|P|.|.|");

// `levels` quantifiers over ten values each, nested: 1,110 copies for three
// levels, more than a hundred million for eight.
std::string nested(int levels) {
    std::string text;
    std::string sum = "w";
    for (int k = 0; k < levels; ++k) {
        const std::string name = "q" + std::to_string(k);
        text += (k % 2 == 0 ? "forall (" : "exists (") + name + " : int[0,9]) ";
        sum += " + " + name;
    }
    return text + sum + " >= 9 * " + std::to_string(levels / 2);
}

std::vector<Case> evaluation() {
    const std::string counting =
        "int[0,1000000] count() { int[0,1000000] n; while (n < 1000000) n++; return n; } ";
    return {
        {"EndlessLoopInAnInitialiser", model({kEndless + "int w = endless();", "", "", ""}),
         lines("ok|error|/nta/declaration.|1 24 1 28|" + kStepLimit + ".|.|0|")},
        {"EndlessLoopInAGuard",
         model({"int w; " + kEndless, "endless() == 1", "", ""}) + query("E<> P.b"),
         kLoaded + lines("ok|E|-1 0 |")},
        {"EndlessLoopInAnUpdate",
         model({"int w; " + kEndless, "", "w = endless()", ""}) + query("E<> P.b"),
         kLoaded + lines("ok|E|-1 0 |")},
        {"EndlessLoopInAQuery", model({"int w; " + kEndless, "", "", ""}) +
                                    query("E<> endless() == 1"),
         kLoaded + lines("ok|E|-1 0 |")},
        {"MillionIterations",
         model({counting + "int[0,1000000] w = count();", "", "", ""}) +
             query("E<> w == 1000000"),
         kLoaded + lines("ok|T|-1 0 |")},
        {"QuantifierOverABillionInAGuard",
         model({"int w;", "forall (i : int[0,1000000000]) w <= i", "", ""}),
         lines("ok|error|/nta/template[1]/transition[1]/label[1].|1 1 1 38|" + kUnrollLimit +
               ".|.|0|")},
        {"QuantifierOverABillionInAQuery",
         model({"int w;", "", "", ""}) + query("E<> exists (i : int[0,1000000000]) w == i"),
         kLoaded + lines("error|" + kUnrollLimit + "|.|")},
        // A nest of quantifiers is counted before any copy is made, and
        // refused at its outermost quantifier: 1 + 1000000 copies here.
        {"QuantifierNestOneBeyondTheLimitInAGuard",
         model({"int w;", "forall (i : int[0,0]) forall (j : int[0,999999]) w <= j", "", ""}),
         lines("ok|error|/nta/template[1]/transition[1]/label[1].|1 1 1 56|" + kUnrollLimit +
               ".|.|0|")},
        {"EightNestedQuantifiersInAQuery",
         model({"int w;", "", "", ""}) + query("E<> " + nested(8)),
         kLoaded + lines("error|" + kUnrollLimit + "|.|")},
        {"ThreeNestedQuantifiers",
         model({"int w;", nested(3), "", ""}) + query("E<> P.b && " + nested(3)),
         kLoaded + lines("ok|T|-1 0 |")},
        {"SelectOverABillion", model({"int w;", "", "", "i : int[0,1000000000]"}),
         lines("ok|error|/nta/template[1]/transition[1]/label[1].|1 5 1 22|" + kUnrollLimit +
               ".|.|0|")},
        {"SelectOverAThousand",
         model({"int w;", "", "w = i", "i : int[0,1000]"}) + query("E<> P.b && w == 1000"),
         kLoaded + lines("ok|T|-1 0 |")},
    };
}

INSTANTIATE_TEST_SUITE_P(Evaluation, InputLimits, testing::ValuesIn(evaluation()), caseName);

// ---- declarations ----------------------------------------------------------------

const std::string kTooLarge = "Declaration is larger than 4194304 values";

Case refusedDeclaration(const char* name, const std::string& declarations,
                        const std::string& position, const std::string& message) {
    return {name, model({declarations, "", "", ""}),
            lines("ok|error|/nta/declaration.|" + position + "|" + message + ".|.|0|")};
}

std::vector<Case> declarations() {
    return {
        refusedDeclaration("BillionIntegers", "int a[1000000000];", "1 6 1 18", kTooLarge),
        refusedDeclaration("BillionChannels", "chan c[1000000000];", "1 7 1 19", kTooLarge),
        refusedDeclaration("BillionClocks", "clock x[1000000000];", "1 8 1 20", kTooLarge),
        refusedDeclaration("TwoDimensionsOf65536", "int a[65536][65536];", "1 6 1 13", kTooLarge),
        refusedDeclaration("RecordsTogetherTooLarge",
                           "typedef struct { int a[3000000]; } S; S s[2];", "1 42 1 45",
                           kTooLarge),
        refusedDeclaration("LocalArray", "void f() { int a[1000000000]; }", "1 17 1 29",
                           kTooLarge),
        // A scalarset has a record per element, and all scalarsets of a model
        // together count against the limit; one type used twice counts once.
        refusedDeclaration("ScalarsetOfFiftyMillion", "typedef scalar[50000000] S; S s;",
                           "1 29 1 30", kTooLarge),
        refusedDeclaration("ScalarsetOneBeyond", "typedef scalar[4194305] S; S s;", "1 28 1 29",
                           kTooLarge),
        refusedDeclaration("ScalarsetsTogetherTooLarge",
                           "typedef scalar[2097152] S; S s; S t; typedef scalar[2097153] T; T u;",
                           "1 65 1 66", kTooLarge),
        refusedDeclaration("NegativeSize", "int a[-5];", "1 6 1 10", "Array size is negative"),
        {"EmptyArray", model({"int a[0]; int w;", "", "", ""}) + query("E<> P.b"),
         kLoaded + lines("ok|T|-1 0 |")},
        {"ThousandIntegers", model({"int n[1000]; int w;", "", "n[999] = 7", ""}) +
                                 query("E<> n[999] == 7"),
         lines("ok|.|1|") + [] {
             std::string names;
             for (int k = 0; k < 1000; ++k) names += "n[" + std::to_string(k) + "] ";
             return names;
         }() + lines("w .|t(0) .|P|P|.|.|ok|T|-1 0 |")},
        {"EmptyQuery", model({"int w;", "", "", ""}) + query(""),
         kLoaded + lines("error|No property to check|.|")},
    };
}

INSTANTIATE_TEST_SUITE_P(Declarations, InputLimits, testing::ValuesIn(declarations()), caseName);

// ---- nested types ----------------------------------------------------------------
//
// A type nests at most 1000 levels, each name, array dimension, record and
// range one: T0 below is two, and each name wraps its type in one more.

const std::string kNestedTooDeep = "Type is nested more than 1000 levels deep";

struct Nesting {
    // The declaration of T<k + 1> from T<k>.
    std::function<std::string(const std::string& inner, const std::string& name)> step;
    // How a variable of T<k> is read down to its integer.
    std::string access;
};

// T0 to T<count>, a variable v of T<count>, and an update that writes v.
std::string nestedDeclarations(const Nesting& nesting, int count) {
    std::string text = "typedef int[0,9] T0; ";
    for (int k = 0; k < count; ++k) {
        text += nesting.step("T" + std::to_string(k), "T" + std::to_string(k + 1)) + " ";
    }
    return text + "T" + std::to_string(count) + " v;";
}

std::string repeated(const std::string& text, int count) {
    std::string result;
    for (int k = 0; k < count; ++k) result += text;
    return result;
}

// The variable of the deepest type is written, read in a query and listed.
Case nestedAtTheLimit(const char* name, const Nesting& nesting, int count) {
    const std::string variable = "v" + repeated(nesting.access, count);
    return {name,
            model({nestedDeclarations(nesting, count), "", variable + " = 5", ""}) +
                query("E<> P.b && " + variable + " == 5"),
            lines("ok|.|1|" + variable + " .|t(0) .|P|P|.|.|ok|T|-1 0 |")};
}

// Refused where the name `refused` is first written as a type.
Case nestedBeyondTheLimit(const char* name, const Nesting& nesting, int count,
                          const std::string& refused) {
    const std::string declarations = nestedDeclarations(nesting, count);
    size_t at = declarations.find(" " + refused + " ") + 1;
    return {name, model({declarations, "", "", ""}),
            lines("ok|error|/nta/declaration.|1 " + std::to_string(at + 1) + " 1 " +
                  std::to_string(at + refused.size() + 1) + "|" + kNestedTooDeep + ".|.|0|")};
}

std::vector<Case> nestedTypes() {
    const Nesting names{[](const std::string& inner, const std::string& name) {
                            return "typedef " + inner + " " + name + ";";
                        },
                        ""};
    const Nesting arrays{[](const std::string& inner, const std::string& name) {
                             return "typedef " + inner + " " + name + "[1];";
                         },
                         "[0]"};
    const Nesting records{[](const std::string& inner, const std::string& name) {
                              return "typedef struct { " + inner + " a; } " + name + ";";
                          },
                          ".a"};
    return {
        nestedAtTheLimit("NamesAtTheLimit", names, 997),
        nestedBeyondTheLimit("NamesOneBeyondTheLimit", names, 998, "T998"),
        lazy("HundredThousandNames",
             [=] { return nestedBeyondTheLimit("HundredThousandNames", names, 100000, "T998"); }),
        nestedAtTheLimit("ArraysAtTheLimit", arrays, 498),
        lazy("TwentyThousandArrays",
             [=] { return nestedBeyondTheLimit("TwentyThousandArrays", arrays, 20000, "T499"); }),
        nestedAtTheLimit("RecordsAtTheLimit", records, 498),
        lazy("TwentyThousandRecords",
             [=] { return nestedBeyondTheLimit("TwentyThousandRecords", records, 20000, "T499"); }),
    };
}

INSTANTIATE_TEST_SUITE_P(NestedTypes, InputLimits, testing::ValuesIn(nestedTypes()), caseName);

// ---- large declarations ----------------------------------------------------------
//
// Many functions, processes or names, whose cost must stay linear in their
// number: a chain of calls (16,000 once took a minute and more than 4 GB, and
// as many that also write a variable each more than 4 GB within 50 s),
// a process set of 30,001 members and 8,000 named processes, each loaded and
// checked, and twice as many; the sanitizer build, many times slower, takes
// a quarter of each.

#if defined(__SANITIZE_ADDRESS__)
constexpr int kScale = 1;
#else
constexpr int kScale = 4;
#endif

// One template P with one location a; `parameters` and `instances` go
// where they are written in a document.
std::string oneLocation(const std::string& declarations, const std::string& parameters,
                        const std::string& instances, const std::string& system) {
    return "newXMLSystem2\n<nta><declaration>" + escaped(declarations) +
           "</declaration><template><name>P</name><parameter>" + escaped(parameters) +
           "</parameter><location id=\"a\"><name>a</name></location><init ref=\"a\"/>"
           "</template><system>" +
           escaped(instances + "system " + system + ";") + "</system></nta>\n.\n";
}

// `count` functions, each calling the one declared before it.
Case callChain(int count) {
    std::string functions = "int f0() { return 1; }\n";
    for (int k = 1; k < count; ++k) {
        functions +=
            "int f" + std::to_string(k) + "() { return f" + std::to_string(k - 1) + "(); }\n";
    }
    const std::string last = "f" + std::to_string(count - 1) + "()";
    return {"",
            oneLocation(functions + "int w = " + last + ";", "", "", "P") +
                query("E<> w == 1 && " + last + " == 1"),
            lines("ok|.|1|w .|t(0) .|P|P|.|.|ok|T|-1 0 |")};
}

// `count` functions, each writing a variable of its own from the one of the
// function it calls: a query that calls the last writes the state, and one
// that reads the variables is answered.
Case callChainWithVariables(int count) {
    std::string functions = "int g0; int f0() { g0 = 1; return g0; }\n";
    std::string variables = "g0";
    for (int k = 1; k < count; ++k) {
        const std::string here = std::to_string(k);
        const std::string below = std::to_string(k - 1);
        functions += "int g" + here + "; int f" + here + "() { g" + here + " = g" + below +
                     "; return f" + below + "(); }\n";
        variables += " g" + here;
    }
    const std::string last = std::to_string(count - 1);
    return {"",
            oneLocation(functions, "", "", "P") + query("E<> f" + last + "() == 1") +
                query("E<> g" + last + " == 0 && g0 == 0"),
            lines("ok|.|1|" + variables + " .|t(0) .|P|P|.|.|") +
                errorAnswer("Property must be side effect free") + lines("ok|T|-1 0 |")};
}

// A process set of `count` members, one per value of its parameter.
Case processSet(int count) {
    std::string processes;
    for (int k = 0; k < count; ++k) {
        processes += "P(" + std::to_string(k) + ")|P|k|" + std::to_string(k) + ".|.|";
    }
    return {"",
            oneLocation("int v;", "const int[0," + std::to_string(count - 1) + "] k", "", "P") +
                query("E<> P(" + std::to_string(count - 1) + ").a && v == 0"),
            lines("ok|.|1|v .|t(0) .|" + processes + ".|ok|T|-1 0 |")};
}

// `count` processes of P, each under a name of its own.
Case namedProcesses(int count) {
    std::string instances;
    std::string system;
    std::string processes;
    for (int k = 0; k < count; ++k) {
        const std::string name = "Q" + std::to_string(k);
        instances += name + " = P();\n";
        system += (k == 0 ? "" : ", ") + name;
        processes += name + "|P|.|";
    }
    return {"", oneLocation("int v;", "", instances, system) + query("E<> Q0.a && v == 0"),
            lines("ok|.|1|v .|t(0) .|" + processes + ".|ok|T|-1 0 |")};
}

std::vector<Case> largeDeclarations() {
    std::vector<Case> cases;
    for (int twice : {0, 1}) {
        const int scale = (twice + 1) * kScale;
        cases.push_back(lazy(twice ? "CallChainTwice" : "CallChain",
                             [=] { return callChain(4000 * scale); }));
        cases.push_back(lazy(twice ? "ProcessSetTwice" : "ProcessSet",
                             [=] { return processSet(7500 * scale + 1); }));
        cases.push_back(lazy(twice ? "NamedProcessesTwice" : "NamedProcesses",
                             [=] { return namedProcesses(2000 * scale); }));
    }
    cases.push_back(lazy("CallChainWithVariables",
                         [] { return callChainWithVariables(4000 * kScale); }));
    // A location more than the compiled system has room for: refused before
    // any process is made.
    cases.push_back({"ProcessSetBeyondTheLocations",
                     oneLocation("int v;", "const int[0,65535] k", "", "P"),
                     lines("error|Cannot handle systems with more than 65535 locations|.|")});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LargeDeclarations, InputLimits, testing::ValuesIn(largeDeclarations()),
                         caseName);

// ---- attributes ------------------------------------------------------------------
//
// libxml2 reads the attributes of one element in quadratic time: an element
// has at most 1000 of them.

// ` a0="1" a1="1" ...`
std::string attributes(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += " a" + std::to_string(k) + "=\"1\"";
    return text;
}

std::vector<Case> attributeCounts() {
    const std::string atTheLimit = model({"int w;", "", "", ""});
    const size_t location = atTheLimit.find("<location id=\"b\"") + 9;
    return {
        lazy("HundredThousandAttributes",
             [] {
                 return Case{"HundredThousandAttributes",
                             "newXMLSystem2\n<nta" + attributes(100000) + "/>\n.\n",
                             lines("error|Element with more than 1000 attributes in XML "
                                   "document at line 1|.|")};
             }),
        {"AttributesAtTheLimit",
         atTheLimit.substr(0, location) + attributes(999) + atTheLimit.substr(location) +
             query("E<> P.b"),
         kLoaded + lines("ok|T|-1 0 |")},
    };
}

INSTANTIATE_TEST_SUITE_P(Attributes, InputLimits, testing::ValuesIn(attributeCounts()), caseName);

}  // namespace
