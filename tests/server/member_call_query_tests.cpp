// Queries that call functions of process-set members inside the arguments
// of other such calls, through whole sessions of the built tessel-server:
// the verdicts follow the values worked out by hand, and one session
// answers them all. In W(id), id in [0,2]: v = id + 1, f() = 11 id + 1,
// add(k) = k + id + 1. In U(a, b): v = 3 a + b, f() = 10 v, add(k) = k + v.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/query_answers.h"
#include "tests/server/server_process.h"
#include "tests/server/session_text.h"

namespace {

const char* const kServer = TESSEL_SERVER_PATH;

// W(id) alone, with n naming a member when the search runs; U(a, b) with
// p and q doing the same.
const std::string kOneParameter =
    "<nta><declaration>int[0,2] n = 1;</declaration>"
    "<template><name>W</name><parameter>const int[0,2] id</parameter><declaration>" +
    escaped("int v = id + 1; int f() { return id * 10 + v; } int add(int k) { return k + v; }") +
    "</declaration><location id='a'><name>A</name></location><init ref='a'/></template>"
    "<system>system W;</system></nta>";

const std::string kTwoParameters =
    "<nta><declaration>int[0,1] p = 0; int[0,2] q = 1;</declaration>"
    "<template><name>U</name><parameter>const int[0,1] a, const int[0,2] b</parameter>"
    "<declaration>" +
    escaped("int v = a * 3 + b; int f() { return v * 10; } int add(int k) { return k + v; }") +
    "</declaration><location id='a'><name>A</name></location><init ref='a'/></template>"
    "<system>system U;</system></nta>";

struct Case {
    const char* query;
    char verdict;
};

struct ModelCases {
    const std::string& model;
    std::vector<Case> cases;
};

TEST(MemberCallQueries, NestedMemberCallsGiveTheValuesWorkedOutByHand) {
    const std::vector<ModelCases> models = {
        {kOneParameter,
         {
             {"E<> W(0).f() == 1 && W(1).add(W(0).f()) == 3", 'T'},
             {"E<> W(0).f() == 1 && W(1).add(W(0).f()) == 2", 'F'},
             {"E<> W(1).add(W(0).f()) == 3", 'T'},
             {"E<> W(1).add(W(2).f()) == 25", 'T'},
             {"E<> W(0).add(W(0).f()) == 2", 'T'},
             {"A[] W(2).add(W(1).add(W(0).f())) == 6", 'T'},
             {"A[] forall (i : int[0,2]) W(i).add(W(i).f()) == 12 * i + 2", 'T'},
             {"E<> exists (i : int[0,2]) W(0).add(W(i).f()) == 13", 'T'},
             {"E<> W(0).add(W(n).f()) == 13", 'T'},
         }},
        {kTwoParameters,
         {
             {"E<> U(0,0).add(U(1,2).f()) == 50", 'T'},
             {"A[] U(1,0).add(U(0,2).add(U(0,1).f())) == 15", 'T'},
             {"A[] forall (i : int[0,1]) forall (j : int[0,2]) "
              "U(i,j).add(U(i,j).f()) == 11 * (3 * i + j)",
              'T'},
             {"E<> U(1,0).add(U(p,q).add(U(0,0).f())) == 4", 'T'},
         }},
    };
    std::string input;
    std::vector<Case> asked;
    for (const ModelCases& model : models) {
        input += "newXMLSystem2\n" + model.model + "\n.\n";
        for (const Case& k : model.cases) {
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
