/*
 * Builds small timed-automata models as XML text, together with the queries to ask of them and,
 * for sessions, the expected verdicts. A caller picks a Shape or Session, takes a counter type
 * (the narrow one from here or its own wide one), passes it to the document builder and asks the
 * matching queries of the result. The pieces are tied only by names inside strings: the queries
 * mention templates, locations, clocks and counters that the document for the same enumerator has
 * to declare. Nothing is parsed or checked here, and no state is kept between calls.
 */
#include "bench/unbounded_counter_models.h"

namespace unbounded_counter_models {

namespace {

// P: A (x <= 2) loops through x >= 1 with `update` (and x = 0, the edge
// taking `label` first), goes to B through z > v + 20 && v == 3 and back
// through z < v + 40; z is never reset.
std::string steppedCounter(const std::string& declarations, const std::string& label,
                           const std::string& update, const std::string& more = "",
                           const std::string& system = "system P;") {
    // The arguments are pasted in unchanged, so they must arrive already XML-escaped, with &lt;
    // for a less-than sign. Each loop takes 1 to 2 time units as long as `update` resets x. With v
    // counting 0 to 7 and wrapping, v is 3 after 3 loops, when z is at most 8, and again after 11
    // loops, when z lies between 11 and 24; that is the first time z > 23 can hold and B opens.
    // Leaving B needs z < 43. That edge resets x because x may have grown past A's invariant x <=
    // 2 in the meantime.
    return "<nta><declaration>clock x, z;\n" + declarations +
           "</declaration><template><name>P</name><location id='a0'><name>A</name>"
           "<label kind='invariant'>x &lt;= 2</label></location><location id='a1'><name>B</name>"
           "</location><init ref='a0'/><transition><source ref='a0'/><target ref='a0'/>" +
           label + "<label kind='guard'>x &gt;= 1</label><label kind='assignment'>" + update +
           "</label></transition><transition><source ref='a0'/><target ref='a1'/><label "
           "kind='guard'>z &gt; v + 20 &amp;&amp; v == 3</label></transition><transition>"
           "<source ref='a1'/><target ref='a0'/><label kind='guard'>z &lt; v + 40</label><label "
           "kind='assignment'>x = 0</label></transition></template>" +
           more + "<system>" + system + "</system></nta>";
}

// A receiver R of P's broadcast go counts v on its edge.
std::string receiver(const std::string& edge) {
    // R has one location without an invariant, so it never holds back time, and only the labels in
    // `edge` decide when it moves. The caller must declare the channel and list R in the system
    // line; the default "system P;" would leave this template uninstantiated.
    return "<template><name>R</name><location id='r0'><name>R0</name></location><init "
           "ref='r0'/><transition><source ref='r0'/><target ref='r0'/>" +
           edge + "</transition></template>";
}

// One call takes v through 0, 1, ... 7 and back to 0, so int[0,7] holds each value stored. The
// less-than signs are escaped because the text lands inside an XML declaration. This string is
// initialised at run time, so document() must not be called from another source file's static
// initialiser, which could run first.
const std::string kStep = "if (v &lt; 7) v = v + 1; else v = 0;";

}  // namespace

// `type` is placed directly before the counter's name, so it has to be a complete type in the
// model language that includes the starting value: 0 in general, and both 1 and 0 for the
// reflected shape.
std::string document(Shape shape, const std::string& type) {
    const std::string v = type + " v = 0;\n";
    // There is no default, so a compiler that warns about switches can point to a new enumerator
    // without a document. A new shape also needs its entry in narrowType, queries and nameOf, and
    // in the header's kShapes array.
    switch (shape) {
        case Shape::SteppedInAFunction:
            return steppedCounter(v + "void step() { " + kStep + " }", "", "step(), x = 0");
        // P is the sender and never waits, since a broadcast goes ahead without a receiver. R
        // counts each send until v is 5, then its guard is false and v stays there while P keeps
        // looping. v is 3 only between the third and fourth send, when z is at most 8, so the
        // guard z > v + 20 into B stays shut in this shape.
        case Shape::OnABroadcastReceiver:
            return steppedCounter(v + "broadcast chan go;",
                                  "<label kind='synchronisation'>go!</label>", "x = 0",
                                  receiver("<label kind='guard'>v &lt; 5</label><label "
                                           "kind='synchronisation'>go?</label><label "
                                           "kind='assignment'>v = v + 1</label>"),
                                  "system P, R;");
        // This shape has two counters and its own locations, so it does not use the shared
        // template. Counting is allowed up to v < 6, so v can reach 6, and reflecting then gives
        // -6; from there it can only count up or flip back. Both loops need y >= 1 under the
        // invariant y <= 1, so each step takes exactly one time unit.
        case Shape::Reflected:
            return "<nta><declaration>clock y, z;\n" + type + " v = 1;\n" + type +
                   " w = 0;</declaration><template><name>P</name><location id='a0'><name>L0</name>"
                   "<label kind='invariant'>y &lt;= 1</label></location><location id='a1'><name>"
                   "L1</name></location><init ref='a0'/><transition><source ref='a0'/><target "
                   "ref='a0'/><label kind='guard'>y &gt;= 1 &amp;&amp; v &lt; 9</label><label "
                   "kind='assignment'>y = 0, v = 0 - v</label></transition><transition><source "
                   "ref='a0'/><target ref='a0'/><label kind='guard'>y &gt;= 1 &amp;&amp; v &lt; "
                   "6</label><label kind='assignment'>y = 0, ++v</label></transition><transition>"
                   "<source ref='a0'/><target ref='a1'/><label kind='guard'>z &lt; w &amp;&amp; w "
                   "&gt;= 1</label></transition><transition><source ref='a1'/><target ref='a0'/>"
                   "<label kind='assignment'>w = v</label></transition></template><system>system "
                   "P;</system></nta>";
        // From 0 the loop gives 3, 1, 4, 2 and 0 again, one step per time unit. L1 is entered only
        // at v == 0, and leaving it lowers v to -1, after which no edge changes it. The values
        // therefore run from -1 to 4. Resetting x on the way into L1 makes x - y at most 0, which
        // satisfies the invariant x - y <= v on entry.
        case Shape::DifferenceInTheQuery:
            return "<nta><declaration>clock x, y;\n" + v +
                   "</declaration><template><name>P</name><location id='l0'><name>L0</name><label "
                   "kind='invariant'>y &lt;= 1</label></location><location id='l1'><name>L1</name>"
                   "<label kind='invariant'>x - y &lt;= v</label></location><location id='l2'>"
                   "<name>L2</name></location><location id='l3'><name>L3</name></location><init "
                   "ref='l0'/><transition><source ref='l0'/><target ref='l0'/><label kind='guard'>"
                   "y &gt;= 1</label><label kind='assignment'>y = 0, v = (v + 3) % 5</label>"
                   "</transition><transition><source ref='l0'/><target ref='l1'/><label "
                   "kind='guard'>v == 0</label><label kind='assignment'>x = 0</label></transition>"
                   "<transition><source ref='l1'/><target ref='l2'/><label kind='guard'>x &gt;= v "
                   "&amp;&amp; v &gt; -20</label><label kind='assignment'>v = v - 1</label>"
                   "</transition><transition><source ref='l2'/><target ref='l3'/><label "
                   "kind='guard'>x &lt;= v</label></transition></template><system>system P;"
                   "</system></nta>";
        // The sequence is that of kStep, but it reaches v through a return value: next(6) is 7 and
        // next(7) is 0. The parameter is a plain int, so only v itself carries the declared type.
        case Shape::ReturnedByAFunction:
            return steppedCounter(v + "int next(int a) { return a &lt; 7 ? a + 1 : 0; }", "",
                                  "v = next(v), x = 0");
        // Two steps per call mean the states hold 0, 2, 4, 6 and then 0 again, because 6 goes to 7
        // and 7 wraps within one call. The 7 is still stored midway, so the narrow type needs it.
        // An odd value is never left behind, so the guard v == 3 into B does not open here.
        case Shape::LoopInAFunction:
            return steppedCounter(
                v + "void step() { int i; for (i = 0; i &lt; 2; i++) { " + kStep + " } }", "",
                "step(), x = 0");
        // Each loop may pick any s from 0 to 7, independent of the previous v. v can thus be 3
        // after any loop, and B can open as soon as z passes 23.
        case Shape::SelectHandedToAFunction:
            return steppedCounter(v + "void set(int a) { v = a; }",
                                  "<label kind='select'>s : int[0,7]</label>", "set(s), x = 0");
        // The limit of 5 sits in the function and not in a guard, so R takes part in every send,
        // and at 5 the call leaves v unchanged. The values of v over time match those of the
        // guarded receiver.
        case Shape::CallOnAReceiver:
            return steppedCounter(
                v + "broadcast chan go;\nvoid step() { if (v &lt; 5) v = v + 1; }",
                "<label kind='synchronisation'>go!</label>", "x = 0",
                receiver("<label kind='synchronisation'>go?</label><label "
                         "kind='assignment'>step()</label>"),
                "system P, R;");
    }
    return "";
}

// These ranges must cover values stored in the middle of a function as well as those seen in
// states. The default serves the four shapes that run from 0 to 7; a new shape falls into it
// silently, so one with other values needs its own case.
std::string narrowType(Shape shape) {
    switch (shape) {
        case Shape::OnABroadcastReceiver:
        case Shape::CallOnAReceiver:
            return "int[0,5]";
        case Shape::Reflected:
            return "int[-6,6]";
        case Shape::DifferenceInTheQuery:
            return "int[-1,4]";
        default:
            return "int[0,7]";
    }
}

// Queries are plain text and not XML, so their comparison signs are not escaped. The last list
// serves every shape built by steppedCounter, as those share the template P with locations A and
// B; the two hand-written shapes have their own location names and need their own lists.
std::vector<std::string> queries(Shape shape) {
    if (shape == Shape::Reflected) {
        return {"E<> P.L1 && z < 2", "A[] !(P.L1 && z > w + 3)",
                "E<> deadlock",      "E[] P.L0",
                "A<> P.L1",          "P.L0 --> P.L1"};
    }
    if (shape == Shape::DifferenceInTheQuery) {
        return {"E<> (P.L3 && y - x < (v + 1))",
                "A[] !(P.L2 && x > v + 2)",
                "E<> deadlock",
                "E[] P.L0",
                "A<> P.L3",
                "P.L1 --> P.L2"};
    }
    return {"E<> P.B",    "A[] !(P.B && z > v + 45)", "A[] not deadlock", "E[] P.A", "A<> P.B",
            "P.A --> P.B"};
}

// The results are string literals, so the pointer stays valid for the whole run and need not be
// freed.
const char* nameOf(Shape shape) {
    switch (shape) {
        case Shape::SteppedInAFunction:
            return "stepped in a function";
        case Shape::OnABroadcastReceiver:
            return "on a broadcast receiver";
        case Shape::Reflected:
            return "reflected";
        case Shape::DifferenceInTheQuery:
            return "difference in the query";
        case Shape::ReturnedByAFunction:
            return "returned by a function";
        case Shape::LoopInAFunction:
            return "loop in a function";
        case Shape::SelectHandedToAFunction:
            return "select handed to a function";
        case Shape::CallOnAReceiver:
            return "call on a receiver";
    }
    return "";
}

std::string sessionDocument(Session session, const std::string& type) {
    switch (session) {
        // P has a free scalar parameter, so "system P;" creates one instance for each of the two
        // members. B is reached only after set(i) has made v[i] 1000. Neither x[i] nor z is ever
        // reset, so they are equal and z is at least 1000 in B.
        case Session::SymmetricSetInAFunction:
            return "<nta><declaration>typedef scalar[2] id_t;\nclock x[id_t];\nclock z;\n" + type +
                   " v[id_t];\nvoid set(id_t i) { v[i] = 1000; }</declaration><template><name>P"
                   "</name><parameter>const id_t i</parameter><location id='i0'><name>I</name>"
                   "</location><location id='a'><name>A</name></location><location id='b'>"
                   "<name>B</name></location><init ref='i0'/><transition><source ref='i0'/>"
                   "<target ref='a'/><label kind='assignment'>set(i)</label></transition>"
                   "<transition><source ref='a'/><target ref='b'/><label kind='guard'>x[i] "
                   "&gt;= v[i]</label></transition></template><system>system P;</system></nta>";
        // The only edge into L2 starts in L2 itself, and the initial location is L0, so L2 is
        // never entered. The other edges still compare x[i] with v[i] - 3 and v[i], that is with
        // 997 and 1000 once v[i] has been set.
        case Session::SymmetricTwoMembers:
            return "<nta><declaration>typedef scalar[2] id_t;\nclock x[id_t], y[id_t];\nclock "
                   "z;\n" +
                   type +
                   " v[id_t];\nvoid set(id_t i, int k) { v[i] = k; }</declaration><template>"
                   "<name>P</name><parameter>const id_t i</parameter><location id='l0'><name>L0"
                   "</name></location><location id='l1'><name>L1</name><label "
                   "kind='invariant'>y[i] &lt;= 3</label></location><location id='l2'><name>L2"
                   "</name></location><location id='l3'><name>L3</name></location><init "
                   "ref='l0'/><transition><source ref='l0'/><target ref='l1'/><label "
                   "kind='assignment'>set(i, 1000)</label></transition><transition><source "
                   "ref='l2'/><target ref='l2'/><label kind='guard'>x[i] &gt; v[i] - 3</label>"
                   "<label kind='assignment'>y[i] = 0</label></transition><transition><source "
                   "ref='l1'/><target ref='l1'/><label kind='guard'>x[i] &gt; v[i] - 3</label>"
                   "<label kind='assignment'>y[i] = 0</label></transition><transition><source "
                   "ref='l3'/><target ref='l1'/><label kind='guard'>x[i] &gt; v[i] - 3</label>"
                   "</transition><transition><source ref='l1'/><target ref='l0'/><label "
                   "kind='guard'>x[i] &lt;= v[i]</label><label kind='assignment'>y[i] = 0, "
                   "set(i, 1000)</label></transition></template><system>system P;</system></nta>";
        // v goes 0, 54, 108, 162 and stops, as the guard v < 162 then fails. y and z start
        // together and are never reset, so they stay equal.
        case Session::LeadsToThroughAFunction:
            return "<nta><declaration>clock y, z;\n" + type +
                   " v = 0;\nvoid g() { v = v + 54; }</declaration><template><name>P0T</name>"
                   "<location id='l0'><name>L0</name></location><init ref='l0'/><transition>"
                   "<source ref='l0'/><target ref='l0'/><label kind='guard'>v &lt; 162</label>"
                   "<label kind='assignment'>g()</label></transition></template><system>P0 = "
                   "P0T();\nsystem P0;</system></nta>";
        // The loop can be taken once, from 257 to 0, without any delay. The guard y >= v then
        // reads y >= 0, so L1 is reached at time 0, while skipping the loop would cost 257.
        case Session::FastestPastACounter:
            return "<nta><declaration>clock y;\n" + type +
                   " v = 257;</declaration><template><name>P0T</name><location id='l0'><name>L0"
                   "</name></location><location id='l1'><name>L1</name></location><init "
                   "ref='l0'/><transition><source ref='l0'/><target ref='l0'/><label "
                   "kind='guard'>v &gt; 0</label><label kind='assignment'>v -= 257</label>"
                   "</transition><transition><source ref='l0'/><target ref='l1'/><label "
                   "kind='guard'>y &gt;= v</label></transition></template><system>P0 = P0T();\n"
                   "system P0;</system></nta>";
        case Session::FastestThroughTheCheaperBranch:
            return "<nta><declaration>clock x;\n" + type +
                   " v = 0;\nvoid set() { v = 1000; }</declaration><template><name>P</name>"
                   "<location id='i'><name>I</name><committed/></location><location id='a'>"
                   "<name>A</name></location><location id='b'><name>B</name></location><location "
                   "id='c'><name>C</name></location><location id='g'><name>G</name></location>"
                   "<init ref='i'/><transition><source ref='i'/><target ref='a'/><label "
                   "kind='assignment'>set()</label></transition><transition><source ref='a'/>"
                   "<target ref='b'/><label kind='guard'>x &gt;= 300</label></transition>"
                   "<transition><source ref='b'/><target ref='g'/><label kind='guard'>x &gt;= v"
                   "</label></transition><transition><source ref='a'/><target ref='c'/><label "
                   "kind='guard'>x &gt;= 500</label></transition><transition><source ref='c'/>"
                   "<target ref='g'/></transition></template><system>system P;</system></nta>";
        // No edge calls jump(), so a stays 400 in every state, although the function could store
        // 900. The range int[0,1000] has room for both values.
        case Session::LivenessNeverStepped:
            return "<nta><declaration>clock x1, x2, x3, x4;\n" + type +
                   " a = 400;\nvoid jump() { a = a + 500; }</declaration><template><name>P0"
                   "</name><location id='p0'><name>L0</name></location><location id='p1'><name>"
                   "L1</name></location><init ref='p0'/><transition><source ref='p0'/><target "
                   "ref='p1'/><label kind='guard'>x3 &lt; a</label></transition><transition>"
                   "<source ref='p1'/><target ref='p0'/><label kind='assignment'>x1 = 0</label>"
                   "</transition></template><template><name>P1</name><location id='q0'><name>L0"
                   "</name></location><location id='q1'><name>L1</name></location><init "
                   "ref='q0'/><transition><source ref='q0'/><target ref='q1'/></transition>"
                   "<transition><source ref='q1'/><target ref='q1'/><label kind='assignment'>x2 "
                   "= 0</label></transition></template><template><name>P2</name><location "
                   "id='r0'><name>L0</name></location><init ref='r0'/><transition><source "
                   "ref='r0'/><target ref='r0'/><label kind='guard'>x2 &lt; a</label><label "
                   "kind='assignment'>x3 = 0</label></transition></template><template><name>P3"
                   "</name><location id='s0'><name>L0</name><label kind='invariant'>x1 &lt;= 4"
                   "</label></location><location id='s3'><name>L3</name><label "
                   "kind='invariant'>x1 &lt;= a</label></location><init ref='s0'/><transition>"
                   "<source ref='s0'/><target ref='s3'/><label kind='guard'>x4 &lt; a</label>"
                   "<label kind='assignment'>x4 = 0</label></transition></template><system>"
                   "system P0, P1, P2, P3;</system></nta>";
    }
    return "";
}

// Each range includes the starting value and what the functions store: 162 is the highest value in
// the leads-to session and 257 the start of the counter that is emptied. A new session gets
// int[0,1000] unless it has its own case.
std::string sessionNarrowType(Session session) {
    switch (session) {
        case Session::LeadsToThroughAFunction:
            return "int[0,288]";
        case Session::FastestPastACounter:
            return "int[0,257]";
        default:
            return "int[0,1000]";
    }
}

// Each row gives the trace option, query, verdict, clock and time, in that order. Where the clock
// is -1 no time is expected, and the 0 after it says nothing. Clock 1 is the only clock those two
// documents declare, so adding another in front of it would change what is measured.
std::vector<SessionQuery> sessionQueries(Session session) {
    switch (session) {
        // The second query is the negation of the first, so their verdicts must be opposite. The
        // third repeats the first under another trace option, which must not change the answer.
        case Session::SymmetricSetInAFunction:
            return {{0, "E<> exists (i : id_t) (P(i).B && z < 1000)", 'F', -1, 0},
                    {0, "A[] forall (i : id_t) !(P(i).B && z < 1000)", 'T', -1, 0},
                    {1, "E<> exists (i : id_t) (P(i).B && z < 1000)", 'F', -1, 0}};
        case Session::SymmetricTwoMembers:
            return {{0, "E<> exists (i : id_t) (P(i).L2 && x[i] > 1200)", 'F', -1, 0}};
        case Session::LeadsToThroughAFunction:
            return {{0, "z > v --> y > v", 'T', -1, 0}};
        // The second query asks for L1 before one time unit has passed, which holds only if the
        // loop that empties v is taken into account.
        case Session::FastestPastACounter:
            return {{3, "E<> P0.L1", 'T', 1, 0}, {3, "E<> (P0.L1 && y < 1)", 'T', -1, 0}};
        case Session::FastestThroughTheCheaperBranch:
            return {{3, "E<> P.G", 'T', 1, 500}};
        // The predicates are constants, so the verdicts rest on whether a run exists and not on
        // values of a. A<> false is the negation of E[] true, so the two must differ.
        case Session::LivenessNeverStepped:
            return {{0, "E[] true", 'T', -1, 0},
                    {0, "A<> false", 'F', -1, 0},
                    {0, "true --> false", 'F', -1, 0}};
    }
    return {};
}

const char* nameOf(Session session) {
    switch (session) {
        case Session::SymmetricSetInAFunction:
            return "symmetric counters set in a function";
        case Session::SymmetricTwoMembers:
            return "symmetric counters of two members";
        case Session::LeadsToThroughAFunction:
            return "leads-to through a function";
        case Session::FastestPastACounter:
            return "fastest trace past a counter";
        case Session::FastestThroughTheCheaperBranch:
            return "fastest trace through the cheaper branch";
        case Session::LivenessNeverStepped:
            return "liveness with a counter never stepped";
    }
    return "";
}

}  // namespace unbounded_counter_models
