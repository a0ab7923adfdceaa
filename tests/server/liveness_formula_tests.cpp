// Liveness verdicts (E[], A<>, -->) over formulas that are not convex,
// through whole sessions of the built tessel-server. The delay inside such
// a formula splits a state into parts, which often overlap; a part meeting
// another part of the same state is no loop, and a delay may go on from one
// disjunct into the next only where it does not leave the formula on the
// way; nor is a part deadlocked when a delay beyond it, still inside the
// formula, enables a transition. Each formula is asked under a few settings
// of the search options.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/query_answers.h"
#include "tests/server/server_process.h"

namespace {

const char* const kServer = TESSEL_SERVER_PATH;

// One location where time passes for ever.
const std::string kForever = R"(<nta><declaration>clock x;</declaration>
<template><name>P</name><location id="a"><name>A</name></location><init ref="a"/></template>
<system>system P;</system></nta>)";

// One location where time stops at x = 3.
const std::string kStuck = R"(<nta><declaration>clock x;</declaration>
<template><name>P</name><location id="a"><name>A</name><label kind="invariant">x &lt;= 3</label></location>
<init ref="a"/></template><system>system P;</system></nta>)";

// A must be left for B when time stops at x = 2.
const std::string kLeave = R"(<nta><declaration>clock x;</declaration><template><name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 2</label></location>
<location id="b"><name>B</name></location><init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label></transition>
</template><system>system P;</system></nta>)";

// A (x <= 5) may be left for B only while 2 < x < 3, so a run that stays in
// A for ever passes from x <= 2 straight into x > 2.
const std::string kHandOver = R"(<nta><declaration>clock x;</declaration><template><name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
<location id="b"><name>B</name></location><init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt; 2 &amp;&amp; x &lt; 3</label></transition>
</template><system>system P;</system></nta>)";

// P stays in A; Q may wait in B for ever, or from x = 1 on pass the
// committed C and the urgent D to E.
const std::string kUrgent = R"(<nta><declaration>clock x;</declaration>
<template><name>P</name><location id="a"><name>A</name></location><init ref="a"/></template>
<template><name>Q</name><location id="b"><name>B</name></location>
<location id="c"><name>C</name><committed/></location><location id="d"><name>D</name><urgent/></location>
<location id="e"><name>E</name></location><init ref="b"/>
<transition><source ref="b"/><target ref="c"/><label kind="guard">x &gt;= 1</label></transition>
<transition><source ref="c"/><target ref="d"/></transition>
<transition><source ref="d"/><target ref="e"/></transition>
</template><system>system P, Q;</system></nta>)";

// A (y <= 3) goes to B, resetting x, while y is at most 2 inside the
// formulas below; B (x <= 10) leaves to D once y - x >= GAP. With y - x
// below 2 a delay in B leaves x <= 2 before y >= 4 holds.
std::string twoClocks(int gap) {
    return R"(<nta><declaration>clock x, y;</declaration><template><name>P</name>
<location id="a"><name>A</name><label kind="invariant">y &lt;= 3</label></location>
<location id="b"><name>B</name><label kind="invariant">x &lt;= 10</label></location>
<location id="d"><name>D</name></location><init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="assignment">x = 0</label></transition>
<transition><source ref="b"/><target ref="d"/><label kind="guard">y - x &gt;= )" +
           std::to_string(gap) + R"(</label></transition>
</template><system>system P;</system></nta>)";
}

struct Case {
    std::string query;
    char verdict;
};

struct ModelCases {
    const char* what;
    std::string model;
    std::vector<Case> cases;
};

const char* const kGap = "(x <= 2 || (y >= 4 && x <= 10))";

const std::vector<ModelCases> kModels = {
    {"time passes for ever",
     kForever,
     {
         {"E[] x <= 3", 'F'},
         {"E[] (x <= 2 || (x >= 1 && x <= 3))", 'F'},
         {"E[] (x <= 2 || x >= 1 && x <= 3 || x > 100)", 'F'},
         {"E[] (x <= 2 || x >= 2 && x <= 3 || x >= 3)", 'T'},
         {"E[] (x <= 3 || x >= 3)", 'T'},
         {"E[] (x < 2 || x >= 2)", 'T'},
         {"E[] (x < 2 || x > 2)", 'F'},
         {"A<> x > 3", 'T'},
         {"A<> not (x <= 2 || (x >= 1 && x <= 3))", 'T'},
         {"x <= 1 --> !(x <= 2 || (x >= 1 && x <= 3))", 'T'},
     }},
    {"time stops at x = 3",
     kStuck,
     {
         {"E[] (x <= 2 || (x >= 1 && x <= 3))", 'T'},
         {"E[] (x <= 2 || (x >= 1 && x < 3))", 'F'},
         {"A<> not (x <= 2 || (x >= 1 && x < 3))", 'T'},
         {"x <= 1 --> (x > 2 && !(x >= 1 && x <= 3))", 'F'},
     }},
    {"an edge beyond the first disjunct leaves the formula",
     kLeave,
     {
         {"E[] P.A && (x <= 1 || x >= 1)", 'F'},
         {"E[] P.A && (x <= 1 || x >= 1 && x <= 2)", 'F'},
         {"A<> !(P.A && (x <= 1 || x >= 1))", 'T'},
         {"x <= 1 --> !(P.A && (x <= 1 || x >= 1))", 'T'},
     }},
    {"a non-strict upper bound handing over to a strict lower bound",
     kHandOver,
     {
         {"E[] P.A && x <= 5", 'T'},
         {"E[] P.A && (x <= 2 || x > 2)", 'T'},
         {"E[] P.A && (x <= 2 || x > 2 && x <= 5)", 'T'},
         {"E[] P.A && (x <= 2 || x > 2 && x <= 4)", 'F'},
         {"A<> !(P.A && (x <= 2 || x > 2))", 'F'},
     }},
    {"committed and urgent locations",
     kUrgent,
     {
         {"E[] (x <= 2 || (x >= 1 && x <= 3))", 'F'},
         {"E[] (Q.B && x <= 2 || P.A && x >= 1 && x <= 3)", 'F'},
         {"E[] (Q.B || Q.C || Q.D) && (x <= 2 || x >= 1 && x <= 3)", 'F'},
         {"E[] (!Q.E && (x <= 1 || x >= 1 && x <= 2))", 'F'},
         {"E[] (Q.E || x <= 2 || x >= 1 && x <= 3)", 'T'},
         {"x <= 1 --> !(x <= 2 || x >= 1 && x <= 3)", 'T'},
     }},
    {"two clocks, a gap between the disjuncts",
     twoClocks(1),
     {
         {std::string("E[] ") + kGap, 'F'},
         {std::string("P.A --> !") + kGap, 'T'},
     }},
    {"two clocks, stuck at x = 10 inside the formula",
     twoClocks(3),
     {
         {std::string("E[] ") + kGap, 'T'},
         {std::string("P.A --> !") + kGap, 'F'},
     }},
};

struct Setting {
    const char* name;
    const char* options;
};

const Setting kSettings[] = {
    {"Defaults", ""},
    {"CompactSomeTrace", "setOptions\ntrace 1\nreduction 1\nrepresentation 1\n.\n"},
    {"DepthFirstShortestTrace", "setOptions\ntrace 2\nreduction 2\norder 1\nreuse 0\n.\n"},
};

// One server per setting takes every model in turn, so a loaded model must
// also leave nothing behind that changes the next one's answers.
class LivenessOverDisjunctions : public testing::TestWithParam<Setting> {};

TEST_P(LivenessOverDisjunctions, AnswersTheRunsInsideTheFormula) {
    const char* setting = GetParam().options;
    std::string input = setting;
    for (const ModelCases& model : kModels) {
        input += "newXMLSystem2\n" + model.model + "\n.\n";
        for (const Case& k : model.cases) input += "modelCheck\n" + k.query + "\n.\n";
    }
    const ServerRun run = runServer(kServer, input);
    EXPECT_EQ(run.status, 0) << "options " << setting;
    const std::vector<QueryAnswer> answers = queryAnswers(run.output);
    std::size_t expected = 0;
    for (const ModelCases& model : kModels) expected += model.cases.size();
    ASSERT_EQ(answers.size(), expected) << "options " << setting << "\n" << run.output;
    std::size_t i = 0;
    for (const ModelCases& model : kModels) {
        for (const Case& k : model.cases) {
            EXPECT_EQ(answers[i].verdict, k.verdict)
                << model.what << ": " << k.query << " " << answers[i].error << ", options "
                << setting;
            ++i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, LivenessOverDisjunctions, testing::ValuesIn(kSettings),
                         [](const testing::TestParamInfo<Setting>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
