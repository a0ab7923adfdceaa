// Drives the built tessel-server through whole sessions on small models:
// loading, simulation, queries with their verdicts and traces, and the
// errors after which the session goes on. Every byte it writes is compared.
//
// Expected answers are written with "|" for each line end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/server_process.h"
#include "tests/server/session_text.h"

namespace {

using namespace std::string_literals;

const char* const kServer = TESSEL_SERVER_PATH;

// Two processes of a mutual-exclusion protocol, each with its own clock.
const std::string kMutex = R"(<nta>
<declaration>int[0,2] turn = 0; bool flag[2];</declaration>
<template><name>P</name><parameter>const int[0,1] id</parameter>
<declaration>clock x;</declaration>
<location id="idle"><name>idle</name></location>
<location id="want"><name>want</name><label kind="invariant">x &lt;= 2</label></location>
<location id="wait"><name>wait</name></location>
<location id="cs"><name>cs</name></location>
<init ref="idle"/>
<transition><source ref="idle"/><target ref="want"/><label kind="assignment">flag[id] = true, x = 0</label></transition>
<transition><source ref="want"/><target ref="wait"/><label kind="assignment">turn = 1 - id</label></transition>
<transition><source ref="wait"/><target ref="cs"/><label kind="guard">!flag[1-id] || turn == id</label></transition>
<transition><source ref="cs"/><target ref="idle"/><label kind="assignment">flag[id] = false</label></transition>
</template>
<system>P0 = P(0); P1 = P(1); system P0, P1;</system>
</nta>
)";

// From a (x <= 3) at x >= 2 either to b, where nothing happens any more, or
// to c, whose invariant no longer holds there; the loop on a needs x > 5.
const std::string kDeadlock = R"(<nta>
<declaration>clock x; int[0,3] n;</declaration>
<template><name>T</name>
<location id="a"><name>a</name><label kind="invariant">x &lt;= 3</label></location>
<location id="b"><name>b</name></location>
<location id="c"><name>c</name><label kind="invariant">x &lt;= 1</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 2</label><label kind="assignment">n = n + 1</label></transition>
<transition><source ref="a"/><target ref="c"/><label kind="guard">x &gt;= 2</label></transition>
<transition><source ref="a"/><target ref="a"/><label kind="guard">x &gt; 5</label></transition>
</template>
<system>system T;</system>
</nta>
)";

// The goal in one step after 10 time units, or in three steps after 3.
const std::string kRace = R"(<nta>
<declaration>clock x;</declaration>
<template><name>R</name>
<location id="a"><name>a</name></location><location id="b"><name>b</name></location>
<location id="c"><name>c</name></location><location id="g"><name>goal</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="g"/><label kind="guard">x &gt;= 10</label></transition>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt;= 1</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="b"/><target ref="c"/><label kind="guard">x &gt;= 1</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="c"/><target ref="g"/><label kind="guard">x &gt;= 1</label></transition>
</template>
<system>system R;</system>
</nta>
)";

// The goal two steps away through b, three through c and d.
const std::string kOrder = R"(<nta>
<template><name>O</name>
<location id="a"><name>a</name></location><location id="b"><name>b</name></location>
<location id="c"><name>c</name></location><location id="d"><name>d</name></location>
<location id="g"><name>goal</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/></transition>
<transition><source ref="a"/><target ref="c"/></transition>
<transition><source ref="b"/><target ref="g"/></transition>
<transition><source ref="c"/><target ref="d"/></transition>
<transition><source ref="d"/><target ref="g"/></transition>
</template>
<system>system O;</system>
</nta>
)";

// After s, a and b alternate for ever, one time unit each; the goal needs
// k == 1 in s, which never holds there.
const std::string kLoop = R"(<nta>
<declaration>clock x; int[0,1] k;</declaration>
<template><name>L</name>
<location id="s"><name>s</name><label kind="invariant">x &lt;= 1</label></location>
<location id="a"><name>a</name><label kind="invariant">x &lt;= 1</label></location>
<location id="b"><name>b</name><label kind="invariant">x &lt;= 1</label></location>
<location id="g"><name>goal</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="a"/><label kind="assignment">x = 0</label></transition>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x == 1</label><label kind="assignment">x = 0, k = 1</label></transition>
<transition><source ref="b"/><target ref="a"/><label kind="guard">x == 1</label><label kind="assignment">x = 0, k = 0</label></transition>
<transition><source ref="s"/><target ref="g"/><label kind="guard">k == 1</label></transition>
</template>
<system>system L;</system>
</nta>
)";

// Member W(0) of the set iterates over int[1,0]: its iteration variable's
// slot has an empty range.
const std::string kEmptyIteration = R"(<nta>
<declaration>int n;</declaration>
<template><name>W</name><parameter>const int[0,2] id</parameter>
<declaration>void f() { for (i : int[1,id]) n++; }</declaration>
<location id="a"><name>a</name></location>
<init ref="a"/>
</template>
<system>system W;</system>
</nta>
)";

// Quantifiers over the same ranges have no slot: over int[1,0] forall
// holds and exists does not, so only W(0) reaches b.
const std::string kEmptyQuantifier = R"(<nta>
<declaration>int n;</declaration>
<template><name>W</name><parameter>const int[0,2] id</parameter>
<declaration>bool f() { return forall (i : int[1,id]) n &gt; i; }
bool g() { return exists (i : int[1,id]) n &lt; i; }</declaration>
<location id="a"><name>a</name></location><location id="b"><name>b</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">f() &amp;&amp; !g()</label></transition>
</template>
<system>system W;</system>
</nta>
)";

// A clock bound that is a field of a structure a call returns: 60 in
// the guard, out of reach below the invariant's 50, and 40 in the query.
const std::string kCallResultBound = R"(<nta>
<declaration>clock x; typedef struct { int[0,100] p; } S; S mk(int v) { S s; s.p = v; return s; }</declaration>
<template><name>C</name>
<location id="a"><name>a</name><label kind="invariant">x &lt;= 50</label></location>
<location id="b"><name>b</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="b"/><label kind="guard">x &gt; mk(60).p</label></transition>
</template>
<system>system C;</system>
</nta>
)";

// The guard reads a[i] with i up to 3, beyond the array.
const std::string kArray = R"(<nta>
<declaration>int a[2]; int[0,3] i;</declaration>
<template><name>A</name>
<location id="s"><name>s</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="s"/><label kind="guard">a[i] == 0</label><label kind="assignment">i = i + 1</label></transition>
</template>
<system>system A;</system>
</nta>
)";

// A guard over a clock difference and a clock set to 1.
const std::string kDifference = R"(<nta>
<declaration>clock x, y;</declaration>
<template><name>D</name>
<location id="s"><name>s</name></location><location id="t"><name>t</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="t"/><label kind="guard">x - y &lt; 2</label><label kind="assignment">x = 1</label></transition>
</template>
<system>system D;</system>
</nta>
)";

// b has priority over a: only the synchronisation on b is ever taken.
const std::string kPriorities = R"(<nta>
<declaration>chan a, b; chan priority a &lt; b;</declaration>
<template><name>S</name><location id="s"><name>s</name></location><init ref="s"/>
<transition><source ref="s"/><target ref="s"/><label kind="synchronisation">a!</label></transition>
<transition><source ref="s"/><target ref="s"/><label kind="synchronisation">b!</label></transition>
</template>
<template><name>R</name><location id="r"><name>r</name></location><init ref="r"/>
<transition><source ref="r"/><target ref="r"/><label kind="synchronisation">a?</label></transition>
<transition><source ref="r"/><target ref="r"/><label kind="synchronisation">b?</label></transition>
</template>
<system>system S, R;</system>
</nta>
)";

// From s, P may step to the committed c and on to d, or take t on hi, which
// Q always receives: hi outranks the step to c, so c and d are unreachable.
const std::string kBlockedStep = R"(<nta>
<declaration>chan hi; chan priority default &lt; hi;</declaration>
<template><name>P</name>
<location id="s"><name>s</name></location>
<location id="c"><name>c</name><committed/></location>
<location id="d"><name>d</name></location>
<location id="t"><name>t</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="c"/></transition>
<transition><source ref="c"/><target ref="d"/></transition>
<transition><source ref="s"/><target ref="t"/><label kind="synchronisation">hi!</label></transition>
</template>
<template><name>Q</name><location id="q"><name>q</name></location><init ref="q"/>
<transition><source ref="q"/><target ref="q"/><label kind="synchronisation">hi?</label></transition>
</template>
<system>system P, Q;</system>
</nta>
)";

// A guard over a clock difference, in a set of two processes whose update
// may set x above 0.
std::string differenceSet(const std::string& globals, const std::string& update) {
    return R"(<nta>
<declaration>clock x, y;)" +
           globals + R"(</declaration>
<template><name>D</name><parameter>const int[0,1] id</parameter>
<location id="s"><name>s</name></location><location id="t"><name>t</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="t"/><label kind="guard">x - y &lt; 2</label><label kind="assignment">)" +
           update + R"(</label></transition>
</template>
<system>system D;</system>
</nta>
)";
}

// The guard calls a bool function with an integer of 5.
const std::string kBoolResult = R"(<nta>
<declaration>int[0,9] k = 5; bool truth(int v) { return v; }</declaration>
<template><name>B</name>
<location id="s"><name>s</name></location><location id="t"><name>t</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="t"/><label kind="guard">truth(k)</label></transition>
</template>
<system>system B;</system>
</nta>
)";

// Members of a set over a scalarset, each with a meta variable.
const std::string kMetaUnderScalarset = R"(<nta>
<declaration>typedef scalar[2] S;</declaration>
<template><name>M</name><parameter>const S sid</parameter>
<declaration>meta int m;</declaration>
<location id="s"><name>s</name></location><init ref="s"/>
</template>
<system>system M;</system>
</nta>
)";

// An update with a syntax error inside the arguments of a call.
std::string brokenCall(const std::string& update) {
    return R"(<nta>
<declaration>int k; int a[2]; int f() { return 1; } int g(int v) { return v; }
int h(int v, int w) { return v; }</declaration>
<template><name>C</name><location id="s"><name>s</name></location><init ref="s"/>
<transition><source ref="s"/><target ref="s"/><label kind="assignment">)" +
           update + R"(</label></transition>
</template>
<system>system C;</system>
</nta>
)";
}

const std::string kWarning = R"(<nta>
<declaration>int k;</declaration>
<template><name>W</name>
<location id="s"><name>s</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="s"/><label kind="assignment">k + 1</label></transition>
</template>
<system>system W;</system>
</nta>
)";

const std::string kSyntaxError = R"(<nta>
<declaration>int k = ;</declaration>
<template><name>S</name><location id="s"><name>s</name></location><init ref="s"/></template>
<system>system S;</system>
</nta>
)";

const std::string kTypeErrors = R"(<nta>
<declaration>int k; chan c;</declaration>
<template><name>T</name>
<location id="s"><name>s</name></location>
<init ref="s"/>
<transition><source ref="s"/><target ref="s"/><label kind="guard">c &gt; 1</label><label kind="assignment">k = c</label></transition>
</template>
<system>system T;</system>
</nta>
)";

const std::string kCompileError = R"(<nta>
<declaration>const int N = 0; int k = 5 / N;</declaration>
<template><name>C</name><location id="s"><name>s</name></location><init ref="s"/></template>
<system>system C;</system>
</nta>
)";

const std::string kUndefinedInitialState = R"(<nta>
<declaration>int k = 5;</declaration>
<template><name>U</name><location id="s"><name>s</name><label kind="invariant">k &lt; 3</label></location><init ref="s"/></template>
<system>system U;</system>
</nta>
)";

// A template's own functions, called from queries: f before any variable,
// bump writing the process's variable.
const std::string kCallee = R"(<nta>
<template><name>P</name><declaration>int f() { return 1; } int[0,3] v; int bump() { v++; return v; }</declaration>
<location id="a"><name>a</name></location><init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">v &lt; 3</label><label kind="assignment">v++</label></transition>
</template>
<system>system P;</system>
</nta>
)";

// Variables of a process and of a process set that no edge changes, a
// function writing through its reference parameter and two that write only
// their locals.
const std::string kMembers = R"(<nta>
<template><name>P</name><declaration>int v; int tp(int &amp;r) { r++; return 0; } int f() { int k = 0; k++; return k; }</declaration>
<location id="a"><name>a</name></location><init ref="a"/>
</template>
<template><name>Q</name><parameter>const int[0,2] id</parameter><declaration>int v; int f() { int k; k = id; return k; }</declaration>
<location id="a"><name>a</name></location><init ref="a"/>
</template>
<system>system P, Q;</system>
</nta>
)";

// Members of a set whose array would differ in size: the size reads the
// free parameter through a function.
const std::string kSizedByAFunction = R"(<nta>
<template><name>W</name><parameter>const int[0,2] id</parameter><declaration>int sz() { return 3 - id; } int b[sz()]; int[0,1] v; int me() { return b[0]; }</declaration>
<location id="a"><name>a</name></location><location id="c"><name>c</name></location><init ref="a"/>
<transition><source ref="a"/><target ref="c"/><label kind="assignment">v = 1</label></transition>
</template>
<system>system W;</system>
</nta>
)";

// An invariant over x whose bound the declarations give.
std::string boundedBy(const std::string& declarations, const std::string& bound) {
    return "<nta><declaration>clock x; " + declarations +
           "</declaration><template><name>I</name><location id=\"a\"><name>a</name>"
           "<label kind=\"invariant\">x &lt;= " +
           bound +
           "</label></location><init ref=\"a\"/></template><system>system I;</system></nta>\n";
}

std::string load(const std::string& model) {
    return "newXMLSystem2\n" + model + ".\n";
}

std::string query(const std::string& text) {
    return "modelCheck\n" + text + "\n.\n";
}

std::string options(const std::string& block) {
    return "setOptions\n" + block + ".\n";
}

// The answers to loading each model.
const std::string kMutexLoaded =
    lines("ok|.|1|turn flag[0] flag[1] .|t(0) P0.x P1.x .|P0|P|id|0.|.|P1|P|id|1.|.|.|");
const std::string kDeadlockLoaded = lines("ok|.|1|n .|t(0) x .|T|T|.|.|");
const std::string kRaceLoaded = lines("ok|.|1|.|t(0) x .|R|R|.|.|");
const std::string kOrderLoaded = lines("ok|.|1|.|t(0) .|O|O|.|.|");
const std::string kLoopLoaded = lines("ok|.|1|k .|t(0) x .|L|L|.|.|");
const std::string kArrayLoaded = lines("ok|.|1|a[0] a[1] i .|t(0) .|A|A|.|.|");
const std::string kDifferenceLoaded = lines("ok|.|1|.|t(0) x y .|D|D|.|.|");
const std::string kBlockedStepLoaded = lines("ok|.|1|.|t(0) .|P|P|.|Q|Q|.|.|");
const std::string kMembersLoaded = lines(
    "ok|.|1|P.v Q(0).v Q(1).v Q(2).v .|t(0) .|P|P|.|Q(0)|Q|id|0.|.|Q(1)|Q|id|1.|.|"
    "Q(2)|Q|id|2.|.|.|");
const std::string kDifferenceSetLoaded =
    lines("ok|.|1|.|t(0) x y .|D(0)|D|id|0.|.|D(1)|D|id|1.|.|.|");

const std::string kOk = "ok\n.\n";
const std::string kNoTrace = "-1 0 \n";
const std::string kVersionLine = "ok\nTESSEL version ";

struct Session {
    const char* name;
    std::string input;
    std::string output;  // after the greeting
};

void PrintTo(const Session& session, std::ostream* out) {
    *out << session.name;
}

class ModelSession : public testing::TestWithParam<Session> {};

// Every answer goes to the client: standard error stays empty, whatever
// the session's models and queries get wrong.
TEST_P(ModelSession, AnswersByteForByte) {
    const Session& session = GetParam();
    const ServerRun run = runServer(kServer, session.input, ServerErrors::Captured);
    EXPECT_EQ(run.output, "ok\n.\n" + session.output);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
}

std::string sessionName(const testing::TestParamInfo<Session>& info) {
    return info.param.name;
}

// kOrder declared in an encoding, with its bytes in a comment.
std::string inEncoding(const std::string& encoding, const std::string& bytes) {
    return "<?xml version='1.0' encoding='" + encoding + "'?>\n" +
           std::string(kOrder).insert(kOrder.find('\n') + 1,
                                      "<declaration>// " + bytes + "\n</declaration>");
}

std::vector<Session> loading() {
    // kOrder with a global declaration on its second line.
    const auto orderDeclaring = [](const std::string& declaration) {
        return std::string(kOrder).insert(kOrder.find('\n') + 1,
                                          "<declaration>" + declaration + "</declaration>");
    };
    return {
        {"MutexProcessesWithArguments", load(kMutex), kMutexLoaded},
        {"WarningsOnly", load(kWarning) + query("E<> true"),
         lines("ok|warning|/nta/template[1]/transition[1]/label[1].|1 1 1 6|"
               "Expression does not have any effect.|.|1|k .|t(0) .|W|W|.|.|ok|T|-1 0 |")},
        // A rejected document leaves the previous model in place.
        {"SyntaxErrorKeepsThePreviousModel",
         load(kOrder) + load(kSyntaxError) + query("E<> O.goal"),
         kOrderLoaded +
             lines("ok|error|/nta/declaration.|1 9 1 10|syntax error, unexpected ';'.|.|0|"
                   "ok|T|-1 0 |")},
        {"SyntaxErrorWithoutAModel", load(kSyntaxError) + query("E<> true"),
         lines("ok|error|/nta/declaration.|1 9 1 10|syntax error, unexpected ';'.|.|0|") +
             errorAnswer("No system received")},
        {"TypeErrors", load(kTypeErrors),
         lines("ok|error|/nta/template[1]/transition[1]/label[1].|1 1 1 6|Type error.|"
               "error|/nta/template[1]/transition[1]/label[2].|1 1 1 6|Incompatible types.|.|0|")},
        // Compile errors and an undefined initial state leave no model.
        {"CompileError", load(kOrder) + load(kCompileError) + query("E<> true"),
         kOrderLoaded + lines("ok|error|/nta/declaration.|1 26 1 31|Division by zero.|.|0|") +
             errorAnswer("No system received")},
        {"UndefinedInitialState", load(kOrder) + load(kUndefinedInitialState) + query("E<> true"),
         kOrderLoaded + lines("ok|error|/nta.|0 0 0 0|The initial state is undefined.|.|0|") +
             errorAnswer("No system received")},
        // An invariant bound that the initial state cannot give is an error
        // at the bound, as a constant bound out of range is.
        {"InvariantBoundDividesByZero",
         load(kOrder) + load(boundedBy("const int z = 0;", "5 / z")) + query("E<> true"),
         kOrderLoaded +
             lines("ok|error|/nta/template[1]/location[1]/label[1].|1 6 1 11|Division by "
                   "zero.|.|0|") +
             errorAnswer("No system received")},
        // Placed at the range written in the loop, not at the document start.
        {"EmptyIterationRangeOfASetMember", load(kEmptyIteration),
         lines("ok|error|/nta/template[1]/declaration.|1 21 1 30|"
               "Upper bound must be larger than lower bound.|.|0|")},
        {"EmptyQuantifierRangesOfSetMembers",
         load(kEmptyQuantifier) + query("E<> W(0).b") + query("E<> W(1).b || W(2).b"),
         lines("ok|.|1|n .|t(0) .|W(0)|W|id|0.|.|W(1)|W|id|1.|.|W(2)|W|id|2.|.|.|"
               "ok|T|-1 0 |ok|F|-1 0 |")},
        {"FieldOfACallResultAsClockBound",
         load(kCallResultBound) + query("E<> C.b") + query("E<> C.a && x > mk(40).p"),
         lines("ok|.|1|.|t(0) x .|C|C|.|.|ok|F|-1 0 |ok|T|-1 0 |")},
        {"InvariantBoundOutOfTheClockRange", load(boundedBy("int k = 20000;", "k * k")),
         lines("ok|error|/nta/template[1]/location[1]/label[1].|1 1 1 11|"
               "Clock constant is out of range.|.|0|")},
        {"InvariantBoundIndexOutOfRange", load(boundedBy("int a[2]; int z;", "a[z + 2]")),
         lines("ok|error|/nta/template[1]/location[1]/label[1].|1 6 1 14|"
               "Index out of range.|.|0|")},
        {"ConstantInvariantBoundOutOfTheClockRange", load(boundedBy("", "300000000")),
         lines("ok|error|/nta/template[1]/location[1]/label[1].|1 1 1 15|"
               "Clock constant is out of range.|.|0|")},
        // A document the XML reader cannot take apart is an error answer, not
        // the end of the session.
        {"BrokenXMLKeepsThePreviousModel",
         load(kOrder) + load("<nta><template>\n") + query("E<> O.goal"),
         kOrderLoaded + errorAnswer("Unexpected end of XML document") + lines("ok|T|-1 0 |")},
        // So do faults of the XML text itself: an entity the reader does not
        // expand, a bare "&".
        {"EntityFaultsKeepThePreviousModel",
         load(kOrder) + load(orderDeclaring("int k = &undefined;")) +
             load(orderDeclaring("bool b = true && false;")) + query("E<> O.goal"),
         kOrderLoaded + errorAnswer("Unsupported entity reference in XML document at line 2") +
             errorAnswer("Malformed entity reference in XML document at line 2 (write & as "
                         "&amp;)") +
             lines("ok|T|-1 0 |")},
        // A NUL byte is no end of the document: the text after it is never
        // dropped unseen.
        {"NulInADocumentKeepsThePreviousModel",
         load(kOrder) + load(kRace + "\0trailing text\n"s) + query("E<> O.goal"),
         kOrderLoaded + errorAnswer("Invalid character in XML document at line 14") +
             lines("ok|T|-1 0 |")},
        // Attribute defaults and entities holding markup, declared in the
        // document type, would give elements attributes the attribute limit
        // never counts; attribute declarations and long internal subsets
        // cost libxml2 time out of proportion; other declarations are read
        // as before.
        {"DocumentTypeDeclarations",
         load(kOrder) + load("<!DOCTYPE nta [\n<!ATTLIST nta a CDATA '1'>]>\n" + kRace) +
             load("<!DOCTYPE nta [<!ENTITY e '<template/>'>]>\n" + kRace) +
             load("<!DOCTYPE nta [<!ATTLIST nta a ID #IMPLIED>]>\n" + kRace) +
             load("\n<!DOCTYPE nta [<!--" + std::string(65530, 'c') + "-->]>\n" + kRace) +
             query("E<> O.goal") +
             load("<!DOCTYPE nta [<!ELEMENT nta ANY><!ENTITY e 'text'>]>\n" + kRace),
         kOrderLoaded + errorAnswer("Unsupported attribute default in XML document at line 2") +
             errorAnswer("Unsupported entity with markup in XML document at line 1") +
             errorAnswer("Unsupported attribute declaration in XML document at line 1") +
             errorAnswer("Internal subset longer than 65536 bytes in XML document at line 2") +
             lines("ok|T|-1 0 |") + kRaceLoaded},
        {"DocumentCutByEndOfInput", "newXMLSystem2\n" + kOrder,
         errorAnswer("Protocol violation when receiving system")},
        // The queries of a model kept after a rejected document are placed
        // above its own texts, so their errors are reported as usual.
        {"QueriesAfterARejectedDocument",
         load(kMutex) + load(kSyntaxError) + query("E<> P0.cs &&") + query("E<> P0.cs"),
         kMutexLoaded +
             lines("ok|error|/nta/declaration.|1 9 1 10|syntax error, unexpected ';'.|.|0|") +
             errorAnswer("syntax error, unexpected '\\n'") + lines("ok|T|-1 0 |")},
        // The hidden clock and meta variable of fastest and shortest traces
        // are never named.
        {"HiddenClockOfFastestTraces", options("trace 3\n") + load(kRace), kOk + kRaceLoaded},
        {"HiddenDepthOfShortestTraces", options("trace 2\n") + load(kLoop), kOk + kLoopLoaded},
        // A set-up the options refuse answers an error and keeps the model.
        {"RefusedSetUpKeepsThePreviousModel",
         load(kOrder) + options("representation 7\n") + load(kRace) +
             options("representation 1\n") + query("E<> O.goal"),
         kOrderLoaded + kOk + errorAnswer("Representation not supported") + kOk +
             lines("ok|T|-1 0 |")},
        // Without a previous model there is none afterwards.
        {"FastestTraceWithDifferenceConstraints",
         options("trace 3\n") + load(kDifference) + options("trace 0\n") + query("E<> D.t"),
         kOk +
             errorAnswer("Cannot find slowest or fastest trace for models with difference "
                         "constraints.") +
             kOk + errorAnswer("No system received")},
        // A set whose members' arrays would differ in size is refused at the
        // free parameter, however the size reaches it.
        {"ArraySizeThroughAFunction",
         load(kSizedByAFunction) + query("E<> W(0).v == 1") + query("E<> W(0).me() == 0"),
         lines("ok|error|/nta/template[1]/parameter.|1 1 1 15|Free process parameters must "
               "not be used directly or indirectly in an array declaration...|.|0|") +
             errorAnswer("No system received") + errorAnswer("No system received")},
        // A model the verifier cannot explore is refused at the declaration
        // concerned; the model before it stays.
        {"MetaVariableUnderAScalarsetKeepsThePreviousModel",
         load(kOrder) + load(kMetaUnderScalarset) + query("E<> O.goal"),
         kOrderLoaded + lines("ok|error|/nta/template[1]/declaration.|1 1 1 9|"
                              "Meta variables are not supported under scalarsets.|.|0|"
                              "ok|T|-1 0 |")},
        // Nothing after the system line's text is read.
        {"ElementAfterTheSystemText",
         load(kOrder.substr(0, kOrder.find("</system>")) + "<foo>x</foo>" +
              kOrder.substr(kOrder.find("</system>"))) +
             query("E<> O.goal"),
         kOrderLoaded + lines("ok|T|-1 0 |")},
        // The call is still built, on the callee, without its arguments.
        {"SyntaxErrorInAnArgumentList", load(brokenCall("k = f(1, +)")),
         lines("ok|error|/nta/template[1]/transition[1]/label[1].|1 11 1 12|"
               "syntax error, unexpected ')'.|.|0|")},
        // A broken index or parenthesised argument stands for one operand:
        // the array goes with it, and the call gets its arguments.
        {"SyntaxErrorInAnIndexArgument", load(brokenCall("k = g(a[+])")),
         lines("ok|error|/nta/template[1]/transition[1]/label[1].|1 10 1 11|"
               "syntax error, unexpected ']'.|.|0|")},
        {"SyntaxErrorInAParenthesisedArgument", load(brokenCall("k = g((1 +))")),
         lines("ok|error|/nta/template[1]/transition[1]/label[1].|1 11 1 12|"
               "syntax error, unexpected ')'.|.|0|")},
        {"SyntaxErrorInASecondParenthesisedArgument", load(brokenCall("k = h(2, (1 +))")),
         lines("ok|error|/nta/template[1]/transition[1]/label[1].|1 14 1 15|"
               "syntax error, unexpected ')'.|.|0|")},
        // Documents in single-byte encodings are converted on loading, also
        // by a server linked without the shared C library's converters.
        {"SingleByteEncodings",
         load(inEncoding("windows-1252", "\x80 \xe9")) + load(inEncoding("KOI8-R", "\xc1\xd7")) +
             load(inEncoding("ISO-8859-2", "\xb1")) + query("E<> O.goal"),
         kOrderLoaded + kOrderLoaded + kOrderLoaded + lines("ok|T|-1 0 |")},
        // A name of a known family without a converter is no encoding
        // either.
        {"UnknownEncodingsKeepThePreviousModel",
         load(kOrder) + load(inEncoding("ISO-8859-99", "x")) +
             load(inEncoding("windows-1259", "x")) + load(inEncoding("KOI8-X", "x")) +
             load(inEncoding("EUC-XX", "x")) + load(inEncoding("ISO-8859-1//TRANSLIT", "x")) +
             load(inEncoding("FOO-BAR-9", "x")) + query("E<> O.goal"),
         kOrderLoaded + errorAnswer("Unsupported encoding in XML document at line 1") +
             errorAnswer("Unsupported encoding in XML document at line 1") +
             errorAnswer("Unsupported encoding in XML document at line 1") +
             errorAnswer("Unsupported encoding in XML document at line 1") +
             errorAnswer("Unsupported encoding in XML document at line 1") +
             errorAnswer("Unsupported encoding in XML document at line 1") +
             lines("ok|T|-1 0 |")},
        // The initialiser is named in the error record, and nowhere else.
        {"InitialiserNotComputableAtCompileTime", load(orderDeclaring("int y; int x = y;")),
         lines("ok|error|/nta/declaration.|1 16 1 17|Must be computable at compile time.|.|0|")},
        {"UnknownRepresentation",
         load(kOrder) + options("representation 7\n") + query("E<> O.goal") +
             options("representation 1\n") + query("E<> O.goal"),
         kOrderLoaded + kOk + errorAnswer("Representation not supported") + kOk +
             lines("ok|T|-1 0 |")},
    };
}

INSTANTIATE_TEST_SUITE_P(Loading, ModelSession, testing::ValuesIn(loading()), sessionName);

// A state of the deadlock model: location a, zone x >= 0, n = 0.
const std::string kStateA = "getTransitions\n0\n.\n.\n0\n.\n";

std::vector<Session> simulation() {
    return {
        {"InitialStateMinimalAndFull",
         load(kDeadlock) + "getInitialState\n" + options("zoneFormat 0\n") + "getInitialState\n",
         kDeadlockLoaded + lines("ok|0|.|0|1|0|.|1|0|6|.|.|0|.|") + kOk +
             lines("ok|0|.|0|0|0|.|0|1|0|.|1|0|6|.|1|1|0|.|.|0|.|")},
        // a -> b gives a successor; a -> c and the loop on a have guards that
        // hold but targets whose invariants cannot; x > 3 is deadlocked.
        {"TransitionsSuccessorsAndDeadlock", load(kDeadlock) + kStateA,
         kDeadlockLoaded + lines("ok|"
                                 "0|0|.|0|1|-4|.|.|0|.|1|0 1|.|1|.|0|1|-4|.|.|1|.|"
                                 "2|0|.|0|1|-4|.|.|0|.|1|0 2|.|"
                                 "2|0|.|0|1|-9|.|.|0|.|1|0 3|.|"
                                 "1|0|.|0|1|-5|.|.|0|.|"
                                 ".|")},
        {"TransitionsWithFullZones", load(kDeadlock) + options("zoneFormat 0\n") + kStateA,
         kDeadlockLoaded + kOk +
             lines("ok|"
                   "0|0|.|0|0|0|.|0|1|-4|.|1|1|0|.|.|0|.|1|0 1|.|"
                   "1|.|0|0|0|.|0|1|-4|.|1|1|0|.|.|1|.|"
                   "2|0|.|0|0|0|.|0|1|-4|.|1|1|0|.|.|0|.|1|0 2|.|"
                   "2|0|.|0|0|0|.|0|1|-9|.|1|1|0|.|.|0|.|1|0 3|.|"
                   "1|0|.|0|0|0|.|0|1|-5|.|1|1|0|.|.|0|.|"
                   ".|")},
        // In b, which has no edges, with x >= 1 (0 - x <= -1 is written -2).
        {"OnlyDeadlocks", load(kDeadlock) + "getTransitions\n1\n.\n0\n1\n-2\n.\n.\n3\n.\n",
         kDeadlockLoaded + lines("ok|1|1|.|0|1|-2|.|.|3|.|.|")},
        {"PrioritiesBlockTransitions", load(kPriorities) + "getTransitions\n0\n0\n.\n.\n.\n",
         lines("ok|.|1|.|t(0) .|S|S|.|R|R|.|.|ok|0|0|0|.|.|.|2|0 2|1 2|.|0|0|.|.|.|.|")},
        // The client's i = 2 makes the guard read past the array.
        {"EvaluationError",
         load(kArray) + "getTransitions\n0\n.\n.\n0\n0\n2\n.\n" +
             "getTransitions\n0\n.\n.\n0\n0\n1\n.\n",
         kArrayLoaded + lines("ok|3|.|ok|0|0|.|.|0|0|1|.|1|0 1|.|0|.|.|0|0|2|.|.|")},
    };
}

INSTANTIATE_TEST_SUITE_P(Simulation, ModelSession, testing::ValuesIn(simulation()), sessionName);

// A refused state text: the rest of it is dropped and the next command runs.
Session refusedState(const char* name, const std::string& state, const std::string& message) {
    return {name, load(kDeadlock) + "getTransitions\n" + state + "version\n",
            kDeadlockLoaded + errorAnswer(message) + kVersionLine};
}

std::vector<Session> refusedStates() {
    return {
        refusedState("NegativeLocation", "-1\n.\n.\n0\n.\n", "Bad control state"),
        refusedState("LocationBeyondTheProcess", "3\n.\n.\n0\n.\n",
                     "State inconsistent with current system"),
        refusedState("NoDotAfterLocations", "0\n0\n.\n.\n0\n.\n",
                     "No terminating . after control state"),
        refusedState("NegativeClock", "0\n.\n-1\n0\n0\n.\n.\n0\n.\n", "Bad constraint"),
        refusedState("ClockBeyondTheTable", "0\n.\n2\n0\n0\n.\n.\n0\n.\n",
                     "State inconsistent with current system"),
        refusedState("NoDotAfterConstraint", "0\n.\n1\n0\n6\n7\n.\n.\n0\n.\n",
                     "No terminating . after constraint"),
        refusedState("BoundTooLarge", "0\n.\n1\n0\n2000000000\n.\n.\n0\n.\n", "Bad constraint"),
        refusedState("EmptyZone", "0\n.\n1\n0\n2\n.\n0\n1\n-4\n.\n.\n0\n.\n",
                     "Empty zone in state"),
        refusedState("MissingValue", "0\n.\n.\n.\n", "Bad integer value"),
        refusedState("NotANumber", "a\n.\n.\n0\n.\n", "Bad integer value"),
        // A control character is refused, never read as the end of its line.
        refusedState("NulAfterALocation", "0\0\n.\n.\n0\n.\n"s, "Syntax error"),
        refusedState("NulInABound", "0\n.\n1\n0\n4\0009\n.\n.\n0\n.\n"s, "Syntax error"),
        refusedState("EscapeAfterAValue", "0\n.\n.\n0\x1b\n.\n", "Syntax error"),
        refusedState("NoDotAfterValues", "0\n.\n.\n0\n1\n.\n",
                     "No terminating . after integer assignment"),
        {"WithoutAModel", "getTransitions\n0\n.\n1\n0\n6\n.\n.\n0\n.\nversion\n",
         errorAnswer("No system received") + kVersionLine},
        {"InitialStateWithoutAModel", "getInitialState\nversion\n",
         errorAnswer("No system received") + kVersionLine},
    };
}

// The version answer's line is only compared up to its start.
class RefusedState : public testing::TestWithParam<Session> {};

TEST_P(RefusedState, IsAnsweredAndTheSessionGoesOn) {
    const Session& session = GetParam();
    const ServerRun run = runServer(kServer, session.input);
    EXPECT_EQ(run.output.substr(0, 5 + session.output.size()), "ok\n.\n" + session.output);
    EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(States, RefusedState, testing::ValuesIn(refusedStates()), sessionName);

// A refused state text over a pipe the client keeps open: the refusal must
// come before the server reads on, and the client's next command, sent only
// after it, must be answered. The lines of the refused text sent afterwards
// are dropped as long as they can belong to it.
struct LiveRefusal {
    const char* name;
    bool withModel;
    std::string sent;      // ends inside or after a bad state text
    std::string refusal;   // answered before anything more is sent
    std::string thenSent;  // the rest of the text, if any, and a command
    std::string thenAnswered;
};

void PrintTo(const LiveRefusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class RefusedStateOverALivePipe : public testing::TestWithParam<LiveRefusal> {};

TEST_P(RefusedStateOverALivePipe, IsAnsweredBeforeTheClientSendsMore) {
    const LiveRefusal& c = GetParam();
    ServerProcess server(kServer);
    std::string expected = "ok\n.\n";
    if (c.withModel) {
        server.write(load(kDeadlock));
        expected += kDeadlockLoaded;
    }
    server.write(c.sent);
    expected += c.refusal;
    EXPECT_EQ(server.read(expected.size()), expected);
    server.write(c.thenSent);
    EXPECT_EQ(server.read(c.thenAnswered.size()), c.thenAnswered);
    // In step with the client, the session loads and checks a model.
    server.write(load(kOrder) + query("E<> O.goal"));
    const std::string checked = kOrderLoaded + lines("ok|T|-1 0 |");
    EXPECT_EQ(server.read(checked.size()), checked);
    server.closeInput();
    EXPECT_EQ(server.readAll(), "");
    EXPECT_EQ(server.wait(), 0);
}

const std::string kOptionsCommand = "setOptions\n.\n";
// kStateA's answer: see TransitionsSuccessorsAndDeadlock.
const std::string kStateATransitions = lines(
    "ok|0|0|.|0|1|-4|.|.|0|.|1|0 1|.|1|.|0|1|-4|.|.|1|.|2|0|.|0|1|-4|.|.|0|.|1|0 2|.|"
    "2|0|.|0|1|-9|.|.|0|.|1|0 3|.|1|0|.|0|1|-5|.|.|0|.|.|");

std::vector<LiveRefusal> liveRefusals() {
    return {
        {"NotANumberThenADot", true, "getTransitions\nhello\n.\n", errorAnswer("Bad integer value"),
         kOptionsCommand, kOk},
        {"WithoutAModel", false, "getTransitions\n", errorAnswer("No system received"),
         "0\n.\n.\n0\n.\n" + kOptionsCommand, kOk},
        {"CommandRightAfterTheFault", true, "getTransitions\n0\n0\n",
         errorAnswer("No terminating . after control state"), kStateA, kStateATransitions},
        {"RestOfAConstraintDropped", true, "getTransitions\n0\n.\n-1\n",
         errorAnswer("Bad constraint"), "0\n0\n.\n.\n0\n.\n" + kStateA, kStateATransitions},
        {"RestWithBlanksSignsAndCarriageReturns", true, "getTransitions\n0\n.\n1\n0\n2000000000\n",
         errorAnswer("Bad constraint"), ".\r\n 1\r\n+0\r\n\t-4\n.\n.\n-0\n.\r\n" + kOptionsCommand,
         kOk},
        // The dropping ends with the text: a further "." is a command line.
        {"DroppingEndsWithTheText", true, "getTransitions\n0\n.\n.\n0\n1\n",
         errorAnswer("No terminating . after integer assignment"), ".\n.\n",
         errorAnswer(".: Unknown command")},
    };
}

INSTANTIATE_TEST_SUITE_P(States, RefusedStateOverALivePipe, testing::ValuesIn(liveRefusals()),
                         [](const testing::TestParamInfo<LiveRefusal>& info) {
                             return std::string(info.param.name);
                         });

// State lines at and beyond the 98-character limit (carriage returns not
// counted). A longer line is refused whole, never read as its first 98
// characters, and the rest of the text is dropped; the model stays.
Session stateLine(const char* name, const std::string& state, const std::string& answer) {
    return {name, load(kDeadlock) + "getTransitions\n" + state + kOptionsCommand + query("E<> T.b"),
            kDeadlockLoaded + lines(answer) + kOk + lines("ok|T|-1 0 |")};
}

std::vector<Session> stateLineLengths() {
    const auto zeros = [](std::size_t count) { return std::string(count, '0'); };
    const std::string blanks97(97, ' ');
    // Location b with n = 3, or with x >= 2.
    const std::string inB = "ok|1|1|.|0|1|0|.|.|3|.|.|";
    const std::string inBLate = "ok|1|1|.|0|1|-4|.|.|0|.|.|";
    const std::string refused = "error|Syntax error|.|";
    return {
        stateLine("LocationOf98", zeros(97) + "1\n.\n.\n3\n.\n", inB),
        stateLine("LocationOf99", zeros(98) + "1\n.\n.\n3\n.\n", refused),
        stateLine("LocationOf100", zeros(99) + "1\n.\n.\n3\n.\n", refused),
        stateLine("LocationOf98WithCarriageReturns", zeros(97) + "1\r\n.\r\n.\r\n3\r\n.\r\n", inB),
        stateLine("ValueOf98", "1\n.\n.\n3" + blanks97 + "\n.\n", inB),
        stateLine("ValueOf99", "1\n.\n.\n3" + blanks97 + " \n.\n", refused),
        stateLine("BoundOf98", "1\n.\n0\n1\n-" + zeros(96) + "4\n.\n.\n0\n.\n", inBLate),
        stateLine("BoundOf99", "1\n.\n0\n1\n-" + zeros(97) + "4\n.\n.\n0\n.\n", refused),
    };
}

INSTANTIATE_TEST_SUITE_P(StateLineLengths, ModelSession, testing::ValuesIn(stateLineLengths()),
                         sessionName);

Session verdict(const char* name, const std::string& model, const std::string& loaded,
                const std::string& optionBlock, const std::string& text,
                const std::string& answer) {
    return {name, load(model) + options(optionBlock) + query(text), loaded + kOk + lines(answer)};
}

std::vector<Session> verdicts() {
    const std::string someTrace = "trace 1\n";
    // The mutex model's initial state: both clocks equal, both processes idle.
    const std::string mutexInitial = "0|0|.|0|1|0|.|1|2|0|.|2|1|0|.|.|0|0|0|.|";
    return {
        verdict("SafetyHolds", kMutex, kMutexLoaded, someTrace, "A[] not (P0.cs and P1.cs)",
                "ok|T|-1 0 |"),
        // P1 enters alone, in three steps.
        verdict("SafetyFailsWithTrace", kMutex, kMutexLoaded, someTrace, "A[] !P1.cs",
                "ok|F|3 0|" + mutexInitial +
                    "1|1 1|.|0|1|.|0|2|0|.|2|0|4|.|2|1|0|.|.|0|0|1|.|"
                    "1|1 2|.|0|2|.|0|2|0|.|2|1|0|.|.|0|0|1|.|"
                    "1|1 3|.|0|3|.|0|2|0|.|2|1|0|.|.|0|0|1|.|.|"),
        verdict("WithoutTraceOption", kMutex, kMutexLoaded, "trace 0\n", "A[] !P1.cs",
                "ok|F|-1 0 |"),
        verdict("Reachable", kMutex, kMutexLoaded, someTrace, "E<> P0.cs && P1.want",
                "ok|T|4 0|" + mutexInitial +
                    "1|0 1|.|1|0|.|0|1|0|.|1|0|4|.|1|2|0|.|.|0|1|0|.|"
                    "1|0 2|.|2|0|.|0|1|0|.|1|2|0|.|.|1|1|0|.|"
                    "1|0 3|.|3|0|.|0|1|0|.|1|2|0|.|.|1|1|0|.|"
                    "1|1 1|.|3|1|.|0|2|0|.|2|0|4|.|2|1|0|.|.|1|1|1|.|.|"),
        verdict("Unreachable", kDeadlock, kDeadlockLoaded, someTrace, "E<> T.c", "ok|F|-1 0 |"),
        // Trace states are written in the minimal form whatever zoneFormat says.
        verdict("DeadlockReachable", kDeadlock, kDeadlockLoaded, someTrace + "zoneFormat 0\n",
                "E<> deadlock", "ok|T|1 0|0|.|0|1|0|.|1|0|6|.|.|0|.|1|0 1|.|1|.|0|1|-4|.|.|1|.|.|"),
        verdict("NoDeadlockFails", kDeadlock, kDeadlockLoaded, someTrace, "A[] !deadlock",
                "ok|F|1 0|0|.|0|1|0|.|1|0|6|.|.|0|.|1|0 1|.|1|.|0|1|-4|.|.|1|.|.|"),
        // The counter-example is the loop of a and b: two steps to a, then
        // the two steps of the loop.
        verdict("EventuallyFailsWithLoop", kLoop, kLoopLoaded, someTrace, "A<> L.goal",
                "ok|F|3 2|0|.|0|1|0|.|1|0|2|.|.|0|.|1|0 1|.|1|.|0|1|0|.|1|0|2|.|.|0|.|"
                "1|0 2|.|2|.|0|1|0|.|1|0|2|.|.|1|.|1|0 3|.|1|.|0|1|0|.|1|0|2|.|.|0|.|.|"),
        verdict("GloballyHoldsWithLoop", kLoop, kLoopLoaded, someTrace, "E[] !L.goal",
                "ok|T|3 2|0|.|0|1|0|.|1|0|2|.|.|0|.|1|0 1|.|1|.|0|1|0|.|1|0|2|.|.|0|.|"
                "1|0 2|.|2|.|0|1|0|.|1|0|2|.|.|1|.|1|0 3|.|1|.|0|1|0|.|1|0|2|.|.|0|.|.|"),
        verdict("GloballyFails", kLoop, kLoopLoaded, someTrace, "E[] L.s", "ok|F|-1 0 |"),
        verdict("LeadsToFailsWithLoop", kLoop, kLoopLoaded, someTrace, "L.a --> L.goal",
                "ok|F|3 2|0|.|0|1|0|.|1|0|2|.|.|0|.|1|0 1|.|1|.|0|1|0|.|1|0|2|.|.|0|.|"
                "1|0 2|.|2|.|0|1|0|.|1|0|2|.|.|1|.|1|0 3|.|1|.|0|1|0|.|1|0|2|.|.|0|.|.|"),
        verdict("LeadsToHolds", kLoop, kLoopLoaded, someTrace, "L.s --> L.a", "ok|T|-1 0 |"),
        // Options that change the search.
        verdict("BreadthFirstTrace", kOrder, kOrderLoaded, someTrace, "E<> O.goal",
                "ok|T|2 0|0|.|.|.|1|0 1|.|1|.|.|.|1|0 3|.|4|.|.|.|.|"),
        verdict("DepthFirstTrace", kOrder, kOrderLoaded, someTrace + "order 1\n", "E<> O.goal",
                "ok|T|3 0|0|.|.|.|1|0 2|.|2|.|.|.|1|0 4|.|3|.|.|.|1|0 5|.|4|.|.|.|.|"),
        verdict("ShortestTrace", kRace, kRaceLoaded, "trace 2\n", "E<> R.goal",
                "ok|T|1 0|0|.|0|1|0|.|.|.|1|0 1|.|3|.|0|1|-20|.|.|.|.|"),
        verdict("FastestTrace", kRace, kRaceLoaded, "trace 3\n", "E<> R.goal",
                "ok|T|3 0|0|.|0|1|0|.|.|.|1|0 2|.|1|.|0|1|0|.|.|.|1|0 3|.|2|.|0|1|0|.|.|.|"
                "1|0 4|.|3|.|0|1|-2|.|.|.|.|"),
        // The hidden clock of fastest traces grows on every turn of a cycle;
        // searches that never meet their goal still end.
        verdict("FastestTraceDeadlockFreedom", kLoop, kLoopLoaded, "trace 3\n", "A[] not deadlock",
                "ok|T|-1 0 |"),
        verdict("FastestTraceLeadsTo", kLoop, kLoopLoaded, "trace 3\n", "L.s --> L.a",
                "ok|T|-1 0 |"),
        verdict("FastestTraceUnreachable", kLoop, kLoopLoaded, "trace 3\n", "E<> L.goal",
                "ok|F|-1 0 |"),
        // Bit-state hashing cannot prove safety; the convex hull cannot show
        // a violation, and gives no trace.
        verdict("UnderApproximationSafety", kMutex, kMutexLoaded, "representation 2\n",
                "A[] not (P0.cs and P1.cs)", "ok|M|-1 0 |"),
        verdict("OverApproximationViolation", kMutex, kMutexLoaded,
                someTrace + "representation 3\n", "A[] !P1.cs", "ok|M|-1 0 |"),
        verdict("OverApproximationUnreachable", kDeadlock, kDeadlockLoaded, "representation 3\n",
                "E<> T.c", "ok|F|-1 0 |"),
        // Difference constraints with a clock set to 1 extrapolate
        // approximately.
        verdict("ApproximateExtrapolation", kDifference, kDifferenceLoaded, "", "E<> D.t",
                "ok|M|-1 0 |"),
        // So do clocks set above 0 by any member of a set, or by a function
        // an update calls.
        verdict("ClockSetByEveryMemberOfASet", differenceSet("", "x = 1 - id"),
                kDifferenceSetLoaded, "", "E<> D(0).t", "ok|M|-1 0 |"),
        verdict("ClockSetInACalledFunction", differenceSet(" void set() { x = 1; }", "set()"),
                kDifferenceSetLoaded, "", "E<> D(0).t", "ok|M|-1 0 |"),
        verdict("EvaluationErrorDuringSearch", kArray, kArrayLoaded, "", "E<> i == 3",
                "ok|E|-1 0 |"),
        // A bool function returning 5 fails its result's range check.
        verdict("BoolResultOutOfRange", kBoolResult, lines("ok|.|1|k .|t(0) .|B|B|.|.|"), "",
                "E<> B.t", "ok|E|-1 0 |"),
    };
}

INSTANTIATE_TEST_SUITE_P(Verdicts, ModelSession, testing::ValuesIn(verdicts()), sessionName);

std::vector<Session> queries() {
    return {
        // With reuse the later queries start from the states stored before.
        {"ReusedSearches",
         load(kMutex) + options("reuse 1\n") + query("E<> P0.cs") + query("A[] !(P0.cs && P1.cs)") +
             query("E<> P1.cs && P0.want") + query("A[] P0.idle") + query("E<> P0.cs && P1.cs"),
         kMutexLoaded + kOk + lines("ok|T|-1 0 |ok|T|-1 0 |ok|T|-1 0 |ok|F|-1 0 |ok|F|-1 0 |")},
        {"SyntaxErrorThenAGoodQuery", load(kOrder) + query("E<> O.goal &&") + query("E<> O.d"),
         kOrderLoaded + errorAnswer("syntax error, unexpected '\\n'") + lines("ok|T|-1 0 |")},
        {"UnknownMember", load(kOrder) + query("E<> O.q"),
         kOrderLoaded + errorAnswer("O has no member named q")},
        {"DeadlockInEventually", load(kOrder) + query("A<> deadlock || O.goal"),
         kOrderLoaded +
             errorAnswer("Cannot handle deadlock predicate in E[], A<> and --> formula")},
        {"TwoProperties", load(kOrder) + query("E<> O.b\nE<> O.c"),
         kOrderLoaded + errorAnswer("Can only handle one property at a time")},
        // The query block sent without a model is dropped with the answer.
        {"WithoutAModel", query("E<> x\nversion") + "version\n",
         errorAnswer("No system received") + kVersionLine},
        {"CutByEndOfInput", load(kOrder) + "modelCheck\nE<> O.goal\n",
         kOrderLoaded + errorAnswer("Protocol violation when receiving property")},
        // A query the set-up refuses leaves the checker to be built again.
        {"RefusedSetUpThenSimulation",
         load(kMutex) + options("trace 3\n") + query("E<> P0.x - P1.x > 1") + "getInitialState\n",
         kMutexLoaded + kOk +
             errorAnswer("Cannot find slowest or fastest trace for models with difference "
                         "constraints.") +
             lines("ok|0|0|.|0|1|0|.|1|2|0|.|2|1|0|.|.|0|0|0|.|")},
        // A process's function runs in its own frame, whatever comes first in
        // the template; one that writes the process's variable is refused.
        // Simulation and the next queries go on.
        {"ProcessFunctions",
         load(kCallee) + query("A[] P.f() == 1") + query("E<> P.bump() == 1") +
             query("E<> P.v == 3 && P.f() == 1") + "getTransitions\n0\n.\n.\n0\n.\n" +
             query("P.v == 3 --> P.f() == 1"),
         lines("ok|.|1|P.v .|t(0) .|P|P|.|.|ok|T|-1 0 |") +
             errorAnswer("Property must be side effect free") +
             lines("ok|T|-1 0 |ok|0|0|.|.|0|.|1|0 1|.|0|.|.|1|.|.|ok|T|-1 0 |")},
        // Queries never write a process's variable, directly, through a
        // reference argument or in a member of a set; reading stays free.
        {"QueriesWritingProcessMembers",
         load(kMembers) + query("E<> (P.v = 1) == 1") + query("E<> (P.v++) == 0 && P.v == 1") +
             query("E<> P.tp(P.v) == 0 && P.v == 1") + query("A[] P.tp(P.v) == 0 imply P.v == 0") +
             query("E<> (Q(1).v = 1) == 1") +
             query("E<> forall (i : int[0,2]) (Q(i).v += 1) == 1") +
             query("E<> P.f() == 1 && Q(2).f() == 2 && P.v == 0"),
         kMembersLoaded + errorAnswer("Property must be side effect free") +
             errorAnswer("Property must be side effect free") +
             errorAnswer("Property must be side effect free") +
             errorAnswer("Property must be side effect free") +
             errorAnswer("Property must be side effect free") +
             errorAnswer("Expression must be side effect free") + lines("ok|T|-1 0 |")},
        // The whole query is judged, never the text before a NUL byte.
        {"NulInAQuery",
         load(kOrder) + query("E<> O.goal\0 && false"s) + query("E<> O.goal && false"),
         kOrderLoaded + errorAnswer("Unknown symbol") + lines("ok|F|-1 0 |")},
        {"QueryThatDoesNotCompile", load(kRace) + query("E<> x > 300000000") + query("E<> R.goal"),
         kRaceLoaded + errorAnswer("Clock constant is out of range") + lines("ok|T|-1 0 |")},
        // The evaluation error does not stay with the model.
        {"AfterAnEvaluationError", load(kArray) + query("E<> i == 3") + query("E<> i == 1"),
         kArrayLoaded + lines("ok|E|-1 0 |ok|T|-1 0 |")},
        // Kept searches replay their stored states under the priorities of
        // the forward search, with either reduction.
        {"ReusedSearchesKeepPriorities",
         load(kBlockedStep) + options("reuse 1\n") + query("E<> P.t") + query("E<> P.c") +
             query("E<> P.d") + options("reduction 2\n") + query("E<> P.t") + query("E<> P.c") +
             query("E<> P.d"),
         kBlockedStepLoaded + kOk + lines("ok|T|-1 0 |ok|F|-1 0 |ok|F|-1 0 |") + kOk +
             lines("ok|T|-1 0 |ok|F|-1 0 |ok|F|-1 0 |")},
        {"UnderApproximationOfApproximateExtrapolation",
         load(kDifference) + options("representation 2\n") + query("E<> D.t") +
             options("representation 1\n") + query("E<> D.t"),
         kDifferenceLoaded + kOk +
             errorAnswer("Cannot use under-approximation for system with expressions over "
                         "clock differences and non-zero assignments to clocks.") +
             kOk + lines("ok|M|-1 0 |")},
    };
}

// Sessions whose last answer is the version line are compared up to its
// start, as RefusedState does.
class QuerySession : public testing::TestWithParam<Session> {};

TEST_P(QuerySession, AnswersByteForByte) {
    const Session& session = GetParam();
    const ServerRun run = runServer(kServer, session.input, ServerErrors::Captured);
    EXPECT_EQ(run.output.substr(0, 5 + session.output.size()), "ok\n.\n" + session.output);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
}

INSTANTIATE_TEST_SUITE_P(Queries, QuerySession, testing::ValuesIn(queries()), sessionName);

}  // namespace
