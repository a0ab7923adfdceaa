// Process sets whose members take different numbers of slots: a call inside
// a quantifier, a select or an invariant over a range that depends on the
// member's parameters makes more call sites in one member than in another.
// Every access to a member, its variables, functions and locations, must
// still reach that member. Whole sessions of the built tessel-server; the
// verdicts follow the values worked out by hand in each model's comment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/query_answers.h"
#include "tests/server/server_process.h"
#include "tests/server/session_text.h"

namespace {

const char* const kServer = TESSEL_SERVER_PATH;

std::string model(const std::string& globals, const std::string& parameters,
                  const std::string& locals, const std::string& body,
                  const std::string& system) {
    return "<nta><declaration>" + escaped(globals) + "</declaration><template><name>" + system +
           "</name><parameter>" + parameters + "</parameter><declaration>" + escaped(locals) +
           "</declaration>" + body + "</template><system>system " + system +
           ";</system></nta>";
}

const std::string kOneLocation = "<location id='a'><name>A</name></location><init ref='a'/>";

// W(id): v = id + 1, f() = 11 id + 1, add(k) = k + id + 1; h() holds for
// every member. Members grow with id.
const std::string kQuantifiedCall = model(
    "int[0,2] n = 1;", "const int[0,2] id",
    "int v = id + 1; int add(int k) { return k + v; } "
    "int h() { return forall (i : int[0,id]) add(i) > 0; } int f() { return id * 10 + v; }",
    kOneLocation, "W");

// S(id) sets v = j + id + 1 for a selected j in [0, id] once its clock x
// reached j, one call of g per selected value in the guard and one in the
// update.
const std::string kSelectedCall = model(
    "int[0,2] n = 1;", "const int[0,2] id",
    "clock x; int v = id + 1; int g(int k) { return k + v; } int f() { return id * 10 + v; }",
    "<location id='a'><name>A</name></location><location id='b'><name>B</name></location>"
    "<init ref='a'/><transition><source ref='a'/><target ref='b'/>"
    "<label kind='select'>j : int[0,id]</label>"
    "<label kind='guard'>" +
        escaped("g(j) > id && x >= j") +
        "</label><label kind='assignment'>v = g(j)</label></transition>",
    "S");

// An iteration whose body holds a quantifier over [0, id]: h() sums
// add(i) = i + id + 1 over i in [0, id], 1, 5 and 12.
const std::string kIteratedCall = model(
    "int[0,2] n = 1;", "const int[0,2] id",
    "int v = id + 1; int add(int k) { return k + v; } "
    "int h() { int s = 0; for (i : int[0,id]) "
    "s += (forall (k : int[0,id]) add(k) > i) ? add(i) : 0; return s; } "
    "int f() { return id * 10 + v; }",
    kOneLocation, "W");

// U(a, b): v = 3 a + b, f() = 10 v; h() holds when a + b >= 2.
const std::string kTwoParameters = model(
    "int[0,1] p = 0; int[0,2] q = 1;", "const int[0,1] a, const int[0,2] b",
    "int v = a * 3 + b; int add(int k) { return k + v; } "
    "bool h() { return exists (i : int[0, a + b]) add(i) == v + 2; } "
    "int f() { return v * 10; }",
    kOneLocation, "U");

// An invariant x <= v of W(id) with a quantifier over [id, 2]: members
// shrink with id, and W(0) keeps every clock at most 1.
const std::string kInvariantCall = model(
    "int[0,2] n = 1;", "const int[0,2] id",
    "clock x; int v = id + 1; int add(int k) { return k + v; } "
    "int f() { return id * 10 + v; }",
    "<location id='a'><name>A</name><label kind='invariant'>" +
        escaped("x <= ((forall (i : int[id,2]) add(i) > 0) ? v : 0)") +
        "</label></location><init ref='a'/>",
    "W");

struct Case {
    const char* query;
    char verdict;
};

struct ModelCases {
    const std::string& model;
    std::vector<Case> cases;
};

TEST(MemberLayoutQueries, MembersOfDifferentSizesGiveTheValuesWorkedOutByHand) {
    const std::vector<ModelCases> models = {
        {kQuantifiedCall,
         {
             {"E<> W(0).f() == 1", 'T'},
             {"E<> W(1).f() == 12", 'T'},
             {"E<> W(2).f() == 23", 'T'},
             {"E<> W(1).v == 2", 'T'},
             {"E<> W(n).f() == 12", 'T'},
             {"E<> W(1).add(W(0).f()) == 3", 'T'},
             {"E<> W(1).h()", 'T'},
         }},
        {kSelectedCall,
         {
             {"E<> S(2).v == 5", 'T'},
             {"E<> S(1).v == 3", 'T'},
             {"E<> S(2).f() == 25", 'T'},
             {"E<> S(1).B && S(1).v == 3", 'T'},
             {"E<> S(n).f() == 13", 'T'},
             {"E<> S(2).v == 4 && S(2).x < 2", 'T'},
         }},
        {kIteratedCall,
         {
             {"E<> W(1).h() == 5", 'T'},
             {"E<> W(2).h() == 12", 'T'},
             {"E<> W(1).v == 2", 'T'},
             {"E<> W(2).f() == 23", 'T'},
             {"E<> W(n).h() == 5", 'T'},
         }},
        {kTwoParameters,
         {
             {"E<> U(1,1).h()", 'T'},
             {"E<> U(0,1).h()", 'F'},
             {"E<> U(1,2).f() == 50", 'T'},
             {"E<> U(0,2).v == 2", 'T'},
             {"E<> U(1,0).add(U(0,1).f()) == 13", 'T'},
             {"E<> U(p,q).f() == 10", 'T'},
             {"E<> U(0,0).f() == 0", 'T'},
         }},
        {kInvariantCall,
         {
             {"E<> W(2).v == 3", 'T'},
             {"E<> W(1).x > 1", 'F'},
             {"A[] W(1).x <= 1", 'T'},
             {"E<> W(2).x == 1", 'T'},
             {"E<> W(2).f() == 23", 'T'},
             {"E<> W(n).v == 2", 'T'},
         }},
    };
    std::string input;
    std::vector<Case> asked;
    for (const ModelCases& m : models) {
        input += "newXMLSystem2\n" + m.model + "\n.\n";
        for (const Case& k : m.cases) {
            input += "modelCheck\n" + std::string(k.query) + "\n.\n";
            asked.push_back(k);
        }
    }
    const ServerRun run = runServer(kServer, input);
    EXPECT_EQ(run.status, 0);
    const std::vector<QueryAnswer> answers = queryAnswers(run.output);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (i >= answers.size()) {
            ADD_FAILURE() << asked[i].query << ": no answer";
            continue;
        }
        EXPECT_EQ(answers[i].verdict, asked[i].verdict)
            << asked[i].query << " " << answers[i].error;
    }
}

}  // namespace
