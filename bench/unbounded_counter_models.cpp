#include "bench/unbounded_counter_models.h"

namespace unbounded_counter_models {

namespace {

// P: A (x <= 2) loops through x >= 1 with `update` (and x = 0, the edge
// taking `label` first), goes to B through z > v + 20 && v == 3 and back
// through z < v + 40; z is never reset.
std::string steppedCounter(const std::string& declarations, const std::string& label,
                           const std::string& update, const std::string& more = "",
                           const std::string& system = "system P;") {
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
    return "<template><name>R</name><location id='r0'><name>R0</name></location><init "
           "ref='r0'/><transition><source ref='r0'/><target ref='r0'/>" +
           edge + "</transition></template>";
}

const std::string kStep = "if (v &lt; 7) v = v + 1; else v = 0;";

}  // namespace

std::string document(Shape shape, const std::string& type) {
    const std::string v = type + " v = 0;\n";
    switch (shape) {
        case Shape::SteppedInAFunction:
            return steppedCounter(v + "void step() { " + kStep + " }", "", "step(), x = 0");
        case Shape::OnABroadcastReceiver:
            return steppedCounter(v + "broadcast chan go;",
                                  "<label kind='synchronisation'>go!</label>", "x = 0",
                                  receiver("<label kind='guard'>v &lt; 5</label><label "
                                           "kind='synchronisation'>go?</label><label "
                                           "kind='assignment'>v = v + 1</label>"),
                                  "system P, R;");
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
        case Shape::ReturnedByAFunction:
            return steppedCounter(v + "int next(int a) { return a &lt; 7 ? a + 1 : 0; }", "",
                                  "v = next(v), x = 0");
        case Shape::LoopInAFunction:
            return steppedCounter(
                v + "void step() { int i; for (i = 0; i &lt; 2; i++) { " + kStep + " } }", "",
                "step(), x = 0");
        case Shape::SelectHandedToAFunction:
            return steppedCounter(v + "void set(int a) { v = a; }",
                                  "<label kind='select'>s : int[0,7]</label>", "set(s), x = 0");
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

}  // namespace unbounded_counter_models
