// The parse-and-check entry points, and whole models that check clean.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "check_support.h"
#include "model/typechecker/parse_and_check.h"
#include "model/typechecker/type_checker.h"

namespace QAMO::testing {
namespace {

// "path line:column message", columns from 0.
std::vector<std::string> located(const std::vector<error_t>& list) {
    std::vector<std::string> result;
    for (const error_t& e : list) {
        std::ostringstream text;
        text << e.startLine.path << ' ' << e.startLine.line << ':' << e.start - e.startLine.position
             << ' ' << e.message;
        result.push_back(text.str());
    }
    return result;
}

// A file that cannot be opened gives an empty string and no exception, so a wrong model directory
// shows up in the caller's expectations.
std::string document(const std::string& name) {
    std::ifstream in(std::string(TESSEL_MODEL_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds three findings for the checker: a lower bound as invariant, a clock-valued guard, and an
// update without effect. The tests below quote the element paths, so adding or moving an element
// changes their expected strings. "i + 1" must stay unique, because one test finds and cuts it by
// its text.
const char* const kTypeErrorDocument = R"(<nta>
<declaration>clock x; int i;</declaration>
<template><name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &gt; 3</label></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/>
<label kind="guard">i + x</label><label kind="assignment">i + 1</label></transition>
</template>
<system>system P;</system>
</nta>)";

TEST(LoadXMLBuffer, ChecksADocumentThatParsed) {
    TimedAutomataSystem system;
    // The result is 0 even though the document has type errors: it tells that the document was
    // read, not that the model is valid. Callers have to look at the recorded errors.
    EXPECT_EQ(loadXMLBuffer(kTypeErrorDocument, &system, true), 0);
    EXPECT_EQ(located(system.getErrors()),
              (std::vector<std::string>{
                  "/nta/template[1]/location[1]/label[1] 1:0 Expression of type (guard) cannot "
                  "be used as an invariant",
                  "/nta/template[1]/transition[1]/label[1] 1:0 Expression of type (clock) "
                  "cannot be used as a guard"}));
    EXPECT_EQ(located(system.getWarnings()),
              (std::vector<std::string>{"/nta/template[1]/transition[1]/label[2] 1:0 Expression "
                                        "does not have any effect"}));
}

// The invariant and guard errors are still in the document, so their absence from the list shows
// that one syntax error stops the check of the whole model.
TEST(LoadXMLBuffer, ADocumentWithASyntaxErrorIsNotChecked) {
    std::string text = kTypeErrorDocument;
    // Replaces the five characters of "i + 1" with "i +", leaving the sum without its right
    // operand.
    text.replace(text.find("i + 1"), 5, "i +");
    TimedAutomataSystem system;
    EXPECT_EQ(loadXMLBuffer(text.c_str(), &system, true), 0);
    EXPECT_EQ(located(system.getErrors()),
              (std::vector<std::string>{
                  "/nta/template[1]/transition[1]/label[2] 1:2 syntax error, unexpected $end"}));
    EXPECT_TRUE(system.getWarnings().empty());
}

// A null buffer and an unreadable path both return -1. The failure is told by the result alone: no
// error is recorded and no template is added.
TEST(LoadXMLBuffer, NoReaderNoChange) {
    TimedAutomataSystem system;
    EXPECT_EQ(loadXMLBuffer(nullptr, &system, true), -1);
    EXPECT_EQ(loadXMLFile("/nonexistent/model.xml", &system, true), -1);
    EXPECT_FALSE(system.hasErrors());
    EXPECT_TRUE(system.getTemplates().empty());
}

// Unlike the XML functions, this one returns whether the model is free of errors, so syntax and
// type errors both give false. Each text needs its own system, because recorded errors stay in a
// system and would affect the next load.
TEST(LoadModelBuffer, TellsWhetherTheModelHasErrors) {
    const char* clean = "int i; process P() { state A; init A; } system P;";
    const char* syntax = "int i process P() { state A; init A; } system P;";
    const char* typeError = "chan c; bool b; process P() { state A { b + c }; init A; } system P;";
    TimedAutomataSystem a, b, d;
    EXPECT_TRUE(loadModelBuffer(clean, &a, true));
    EXPECT_FALSE(loadModelBuffer(syntax, &b, true));
    EXPECT_FALSE(loadModelBuffer(typeError, &d, true));
    EXPECT_EQ(describeAll(d.getErrors(), typeError),
              (std::vector<std::string>{"Type error @ b + c"}));
}

TEST(LoadModelBuffer, ReadsTheSyntaxItIsAskedFor) {
    // Old syntax: assignment with ":=", templates without parameter lists.
    const std::string text =
        "clock x; int i; process P { state A { x < 3 }; init A; "
        "trans A -> A { guard x > 1; assign i := x; }; } system P;";
    TimedAutomataSystem oldSyntax;
    // The last argument selects the syntax, and false means the old one. The model is rejected for
    // its types and not its syntax: i := x assigns a clock to an int, and reaching that error
    // shows that the old forms were parsed.
    EXPECT_FALSE(loadModelBuffer(text.c_str(), &oldSyntax, false));
    EXPECT_EQ(describeAll(oldSyntax.getErrors(), text),
              (std::vector<std::string>{"Incompatible types @ i := x"}));
}

TEST(LoadModelFile, ReadsTheModelFromAStream) {
    std::string text = "clock x; process P() { state A { x > 1 }; init A; } system P;";
    // The stream reads directly from the string's memory, so text must outlive it and keep its
    // size until the stream is closed.
    FILE* stream = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(stream, nullptr);
    TimedAutomataSystem system;
    EXPECT_FALSE(loadModelFile(stream, &system, true));
    // The stream stays the caller's to close; loadModelFile must leave it open.
    fclose(stream);
    EXPECT_EQ(describeAll(system.getErrors(), text),
              (std::vector<std::string>{
                  "Expression of type (guard) cannot be used as an invariant @ x > 1"}));
}

// Each system starts with one error, and the texts given to it would add more if they were
// checked. A count that stays at one therefore proves that the check was skipped. The XML call
// still returns 0, since the document itself was read.
TEST(EntryPoints, AModelWithAnEarlierErrorIsNotChecked) {
    const char* typeError = "chan c; bool b = c + 1; process P() { state A; init A; } system P;";
    TimedAutomataSystem text, xml, expression;
    for (TimedAutomataSystem* system : {&text, &xml, &expression}) {
        system->addError(0, 0, "earlier");
    }
    EXPECT_FALSE(loadModelBuffer(typeError, &text, true));
    EXPECT_EQ(loadXMLBuffer(kTypeErrorDocument, &xml, true), 0);
    EXPECT_EQ(text.getErrors().size(), 1u);
    EXPECT_EQ(xml.getErrors().size(), 1u);
    EXPECT_TRUE(xml.getWarnings().empty());

    // Parsing still happens here: the sum comes back as an expression, but without a type, because
    // typing is part of the skipped check.
    expression_t sum = parseExpression("1 + 2", &expression, true);
    ASSERT_FALSE(sum.empty());
    EXPECT_TRUE(sum.getType().unknown());
}

TEST(ParseExpression, TypesTheExpressionInTheGlobalScope) {
    TimedAutomataSystem system;
    // Loading the model first puts i and j into the global scope, where parseExpression looks them
    // up.
    ASSERT_TRUE(
        loadModelBuffer("int i, j; process P() { state A; init A; } system P;", &system, true));
    expression_t sum = parseExpression("i + j", &system, true);
    ASSERT_FALSE(sum.empty());
    EXPECT_EQ(sum.getKind(), PLUS);
    EXPECT_EQ(sum.getType().getKind(), TYPE_INT);
    // This has to come before the next parse, whose syntax error stays in the same system.
    EXPECT_FALSE(system.hasErrors());

    // Nothing was parsed: the syntax error is recorded and no expression comes back.
    EXPECT_TRUE(parseExpression(")", &system, true).empty());
    EXPECT_TRUE(system.hasErrors());
}

// After the hook come the global v, the template's local w and its guard, then the argument in P =
// T(i), and finally the channel priority. Three of the expected errors cover the text c, so their
// place in the list is what tells v, w and the guard apart.
TEST(EntryPoints, ErrorsFollowTheWalkWithTheUpdateHooksFirst) {
    const std::string text =
        "chan c; int i;\n"
        "before_update { i = c }\n"
        "int v = c;\n"
        "process T(int p) { int w = c; state A; init A; trans A -> A { guard c; }; }\n"
        "P = T(i);\n"
        "chan priority i;\n"
        "system P;";
    TimedAutomataSystem system;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(loadModelBuffer(text.c_str(), &system, true));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    std::vector<std::string> walk{"Incompatible types @ i = c",
                                  "Must be computable at compile time @ c",
                                  "Must be computable at compile time @ c",
                                  "Expression of type (channel) cannot be used as a guard @ c",
                                  "Must be computable at compile time @ i",
                                  "Channel expected @ i"};
    EXPECT_EQ(describeAll(system.getErrors(), text), walk);

    // A second checker checks the update hooks again when it is made.
    TypeChecker again(&system);
    // Starting at walk.size() skips the six errors of the first check, so just those added by the
    // new checker are compared.
    EXPECT_EQ(describeAll(system.getErrors(), text, walk.size()),
              (std::vector<std::string>{"Incompatible types @ i = c"}));
}

// The same document is loaded from a buffer and from its path, each into a fresh system, to cover
// both entry points. Comparing with an empty list, instead of asking hasErrors(), makes a failure
// print the unexpected findings.
TEST(WholeModels, DocumentsCheckWithTheirErrorsInPlace) {
    TimedAutomataSystem fromText, fromFile;
    EXPECT_EQ(loadXMLBuffer(document("fischer.xml").c_str(), &fromText, true), 0);
    EXPECT_EQ(located(fromText.getErrors()), std::vector<std::string>{});
    EXPECT_EQ(located(fromText.getWarnings()), std::vector<std::string>{});
    std::string path = std::string(TESSEL_MODEL_DIR) + "/fischer.xml";
    EXPECT_EQ(loadXMLFile(path.c_str(), &fromFile, true), 0);
    EXPECT_FALSE(fromFile.hasErrors());

    // A plain int parameter has the default range, which the argument's lacks.
    TimedAutomataSystem trains;
    EXPECT_EQ(loadXMLBuffer(document("train_gate.xml").c_str(), &trains, true), 0);
    // The error belongs to an instantiation and not to a template, so its path names that element,
    // with the line and column counted inside its own text.
    EXPECT_EQ(located(trains.getErrors()),
              (std::vector<std::string>{
                  "/nta/instantiation 2:17 Range of argument does not match range of formal "
                  "parameter"}));
    EXPECT_EQ(located(trains.getWarnings()), std::vector<std::string>{});
}

TEST(WholeModels, ATextualModelUsingEveryConstructChecksClean) {
    // The model also has to stay clear of the rules tested elsewhere. firstFree() returns N when
    // no slot is free, so its range is int[0,N], one more than id_t, which ends at N-1. (done + 1)
    // % 5 stays within 0 to 4 and so fits int[0,5]. The edges on hurry and tick? have no clock
    // guards, as urgent edges and broadcast receivers require. W0 fixes id to 0 and keeps me as a
    // parameter.
    CheckedModel model = checkModel(R"(
const int N = 3;
typedef int[0,N-1] id_t;
typedef scalar[N] pid_t;
typedef struct { int[0,10] count; bool busy; } slot_t;
slot_t slots[N] = {{0, false}, {count: 1, busy: true}, {2, false}};
int[0,N] queue[N];
chan go[N];
urgent chan hurry;
broadcast chan tick;
chan hand[pid_t];
meta int steps;
clock now;
const int limits[2] = {5, 7};

void enqueue(id_t id) { queue[id] = id; slots[id].count++; }
bool free(const slot_t &s) { return !s.busy; }
int[0,N] firstFree() {
    for (i : id_t) { if (free(slots[i])) return i; }
    return N;
}

process Worker(const id_t id, const pid_t me) {
    clock x;
    int[0,5] done = 0;
    state Idle { x <= limits[0] }, Busy { x <= 7 && now - x < 100 }, Wait;
    urgent Wait;
    init Idle;
    trans Idle -> Busy { select k : id_t; guard x >= 2 && free(slots[k]);
                         sync go[k]!; assign enqueue(k), x = 0, steps++; },
          Busy -> Wait { guard exists (j : id_t) slots[j].busy; sync tick?; },
          Wait -> Idle { sync hand[me]?; assign done = (done + 1) % 5; },
          Wait -> Wait { sync hurry?; };
}
process Hub() {
    state S;
    init S;
    trans S -> S { select k : id_t; sync go[k]?; assign slots[k].busy = true; },
          S -> S { sync tick!; },
          S -> S { guard steps < 10; sync hurry!; };
}
W0(const pid_t me) = Worker(0, me);
chan priority go[0] < tick;
system W0, Hub;
progress { steps; }
)");
    EXPECT_EQ(model.errors(), std::vector<std::string>{});
    // Warnings must be empty too, so each update in the model needs an effect, including the bare
    // call enqueue(k).
    EXPECT_EQ(model.warnings(), std::vector<std::string>{});
}

}  // namespace
}  // namespace QAMO::testing
