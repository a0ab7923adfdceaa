/*
 * Builds timed-automata models as XML text by splicing sizes, type names and generated process
 * lists into string literals. Each function returns a complete document and shares no state with
 * the others, so they can be called in any order. Comparisons and conjunctions are written as XML
 * entities because they sit in element text. Arguments go in unchecked, so the caller picks sizes
 * and types that fit the constants in the literals.
 */
#include "bench/diagonal_and_priority_models.h"

namespace shape_models {

// Collects the conjuncts first, then wraps them in the document. With clocks = 3 the pairs are
// (0,1), (0,2) and (1,2), and bothDirections doubles them to 6. As the clocks all start at 0 and
// are not reset, the differences stay 0 and the guard holds at any time.
std::string diagonalGuard(int clocks, bool bothDirections) {
    std::string guard;
    for (int i = 0; i < clocks; ++i) {
        for (int j = 0; j < clocks; ++j) {
            if (i == j || (!bothDirections && i > j)) continue;
            // Testing the text rather than the indices keeps the first conjunct free of a
            // separator; with fewer than two clocks the guard stays empty.
            if (!guard.empty()) guard += " &amp;&amp; ";
            guard += "c[" + std::to_string(i) + "] - c[" + std::to_string(j) + "] &lt;= 3";
        }
    }
    return "<nta><declaration>clock c[" + std::to_string(clocks) +
           "];</declaration><template><name>P</name>"
           "<location id='a'><name>a</name></location><location id='b'><name>b</name></location>"
           "<init ref='a'/><transition><source ref='a'/><target ref='b'/>"
           "<label kind='guard'>" +
           guard + "</label></transition></template><system>system P;</system></nta>";
}

// One loop grows the instantiations and the priority order together, so both name the same
// processes. For 3 processes the order reads Q0 < Q1 < Q2, lowest priority first.
std::string priorityChain(int processes, bool clockEach) {
    std::string instances;
    std::string order;
    for (int k = 0; k < processes; ++k) {
        std::string name("Q");
        name += std::to_string(k);
        instances += name + " = T();\n";
        if (k > 0) order += " &lt; ";
        order += name;
    }
    // The explicit std::string is needed: a literal plus the pointer chosen by the conditional
    // would be pointer addition, which does not compile.
    return std::string("<nta><template><name>T</name>") +
           (clockEach ? "<declaration>clock x;</declaration>" : "") +
           "<location id='a'><name>a</name></location><location id='b'><name>b</name></location>"
           "<init ref='a'/><transition><source ref='a'/><target ref='b'/></transition>"
           "</template><system>" +
           instances + "system " + order + ";</system></nta>";
}

std::string boundByVariable(int shape, const std::string& type) {
    switch (shape) {
        // The guard cnt < 6 caps v at 6 * 10 = 60, so type must hold 0 to 60. Each loop resets y
        // but not x, so x - y is the time of the last loop: three loops adding 10, the last at
        // time 5, give v = 30 and x - y = 5, which passes.
        case 0:
            return "<nta><declaration>" + type +
                   " v = 0; int cnt;</declaration><template><name>T</name><declaration>clock x, "
                   "y;</declaration><location id='s'><name>s</name></location><location id='t'>"
                   "<name>t</name></location><location id='g'><name>goal</name></location>"
                   "<init ref='s'/><transition><source ref='s'/><target ref='s'/><label "
                   "kind='select'>i : int[1,10]</label><label kind='guard'>cnt &lt; 6</label>"
                   "<label kind='assignment'>v = v + i, cnt = cnt + 1, y = 0</label></transition>"
                   "<transition><source ref='s'/><target ref='t'/><label kind='guard'>x - y "
                   "&lt;= v</label><label kind='assignment'>x = 0</label></transition><transition>"
                   "<source ref='t'/><target ref='g'/><label kind='guard'>cnt &gt;= 3</label>"
                   "</transition></template><system>P = T(); system P;</system></nta>";
        // The updates store -5, -4 or -3, or add 1 under v < 6, so type must cover -5 to 6;
        // without that test v = 6 would step to 7. Likewise k goes from 3 back to 0 to stay in
        // int[0,3]. g is global, so P1's reset of it also shifts the differences that P0 tests.
        case 1:
            return "<nta><declaration>" + type +
                   " v = 2; int[-2,2] w; int[0,3] k; clock g; const int b[4] = {-1, 2, 0, 3}; "
                   "int f(int a) { return a - 1; }</declaration>"
                   "<template><name>T0</name><declaration>clock x, y;</declaration>"
                   "<location id='p0l0'><name>L0</name><label kind='invariant'>y &lt;= 3</label>"
                   "</location><location id='p0l1'><name>L1</name></location>"
                   "<location id='p0l2'><name>L2</name></location><init ref='p0l0'/>"
                   "<transition><source ref='p0l2'/><target ref='p0l2'/><label kind='guard'>y == 4"
                   "</label><label kind='assignment'>x = 0, y = 0</label></transition>"
                   "<transition><source ref='p0l2'/><target ref='p0l0'/><label kind='guard'>x - g "
                   "&gt;= v &amp;&amp; v &lt; 6</label><label kind='assignment'>v = v + 1</label>"
                   "</transition><transition><source ref='p0l2'/><target ref='p0l0'/><label "
                   "kind='guard'>x &gt;= 1</label><label kind='assignment'>y = 0, v = -5</label>"
                   "</transition><transition><source ref='p0l1'/><target ref='p0l0'/><label "
                   "kind='guard'>g - y &gt;= v</label><label kind='assignment'>y = 0, v = -4"
                   "</label></transition><transition><source ref='p0l0'/><target ref='p0l1'/>"
                   "<label kind='guard'>y - x &gt; v</label><label kind='assignment'>x = 0, w = -2"
                   "</label></transition></template>"
                   "<template><name>T1</name><declaration>clock x, y;</declaration>"
                   "<location id='p1l0'><name>L0</name></location><location id='p1l1'><name>L1"
                   "</name></location><init ref='p1l0'/>"
                   "<transition><source ref='p1l0'/><target ref='p1l0'/><label kind='guard'>g - x "
                   "&gt;= v &amp;&amp; g &lt;= 5</label><label kind='assignment'>y = 0, g = 0, k = "
                   "(k + 1) % 4</label></transition><transition><source ref='p1l1'/><target "
                   "ref='p1l0'/><label kind='guard'>v &lt; 6</label><label kind='assignment'>v = "
                   "v + 1</label></transition><transition><source ref='p1l0'/><target ref='p1l1'/>"
                   "<label kind='assignment'>y = 0, k = (k + 1) % 4</label></transition>"
                   "<transition><source ref='p1l1'/><target ref='p1l1'/><label kind='guard'>g - x "
                   "&lt;= v &amp;&amp; x - y &lt; v</label><label kind='assignment'>v = -3</label>"
                   "</transition></template>"
                   "<system>P0 = T0(); P1 = T1(); system P0, P1;</system></nta>";
        // Every other shape number lands here. The select writes v directly, so type must hold
        // 300. On first reaching a, x - y is 0 while v + 1 is at least 1, so b stays closed until
        // a loop resets y; for v = 300 that loop must come after time 301.
        default:
            return "<nta><declaration>" + type +
                   " v;</declaration><template><name>T</name><declaration>clock x, y;"
                   "</declaration><location id='s'><name>s</name></location><location id='a'>"
                   "<name>a</name></location><location id='b'><name>b</name></location>"
                   "<init ref='s'/><transition><source ref='s'/><target ref='a'/><label "
                   "kind='select'>i : int[0,300]</label><label kind='assignment'>v = i</label>"
                   "</transition><transition><source ref='a'/><target ref='b'/><label "
                   "kind='guard'>x - y &gt; v + 1</label></transition><transition><source "
                   "ref='a'/><target ref='a'/><label kind='assignment'>y = 0</label></transition>"
                   "</template><system>P = T(); system P;</system></nta>";
    }
}

// Each pass of P's loop takes exactly one time unit, because x == 1 is both the guard and the last
// moment the invariant allows: after two passes x = 0, y = 2 and c = 2. The guard c < top keeps c
// + 1 inside the declared range.
std::string counterAgainstDifference(int top, bool edgeToL2, int counters, int counterTop) {
    const std::string last = std::to_string(top);
    std::string instances = "P = T(); ";
    std::string system = "system P";
    for (int k = 0; k < counters; ++k) {
        const std::string name = "Q" + std::to_string(k);
        instances += name + " = N(); ";
        system += ", " + name;
    }
    // A Q process loops at most counterTop times and can then wait only until z = 2, and its
    // invariant stops time for the whole system. With counterTop = 4 that is at most 4 * 2 + 2 =
    // 10 time units, so c gets no further than 10 even if top is larger.
    const std::string others = std::to_string(counterTop);
    return "<nta><declaration>int[0," + last +
           "] c; int[0,2] w;</declaration><template><name>T</name><declaration>clock x, y;"
           "</declaration><location id='l0'><name>L0</name><label kind='invariant'>x &lt;= 1"
           "</label></location><location id='l1'><name>L1</name></location><location id='l2'>"
           "<name>L2</name></location><init ref='l0'/><transition><source ref='l0'/><target "
           "ref='l0'/><label kind='guard'>x == 1 &amp;&amp; c &lt; " +
           last +
           "</label><label kind='assignment'>x = 0, c = c + 1</label></transition><transition>"
           "<source ref='l0'/><target ref='l1'/><label kind='guard'>y - x &gt; c</label>"
           "</transition>" +
           (edgeToL2 ? "<transition><source ref='l1'/><target ref='l2'/><label "
                       "kind='assignment'>w = 3</label></transition>"
                     : "") +
           "</template><template><name>N</name><declaration>clock z; int[0," + others +
           "] n;</declaration><location id='m0'><name>M0</name><label kind='invariant'>z &lt;= 2"
           "</label></location><init ref='m0'/><transition><source ref='m0'/><target ref='m0'/>"
           "<label kind='guard'>z &gt;= 1 &amp;&amp; n &lt; " +
           others +
           "</label><label kind='assignment'>z = 0, n = n + 1</label></transition></template>"
           "<system>" +
           instances + system + ";</system></nta>";
}

// Counting needs y >= 1 and resets y, so each step of v costs at least one time unit, and x, which
// is not reset, never falls below v. The earliest run has v = 1 at x = 1, v = 4 at x = 4 and v = 0
// again at x = 5. Both loops must reset y, or the invariant y <= 3 would stop time.
std::string clockAgainstCounter(const std::string& type, int processes) {
    std::string instances;
    std::string system = "system ";
    for (int k = 0; k < processes; ++k) {
        const std::string name = "P" + std::to_string(k);
        instances += name + " = PT(); ";
        system += (k == 0 ? "" : ", ") + name;
    }
    return "<nta><declaration></declaration><template><name>PT</name><declaration>clock x, y; " +
           type +
           " v = 0;</declaration><location id='a'><name>L0</name><label kind='invariant'>y &lt;= "
           "3</label></location><location id='b'><name>L1</name></location><init ref='a'/>"
           "<transition><source ref='a'/><target ref='a'/><label kind='guard'>x &gt;= v &amp;&amp;"
           " y &gt;= 1 &amp;&amp; v &lt; 4</label><label kind='assignment'>v = v + 1, y = 0"
           "</label></transition><transition><source ref='a'/><target ref='a'/><label "
           "kind='guard'>y &gt;= 1 &amp;&amp; v &gt;= 4</label><label kind='assignment'>v = 0, y "
           "= 0</label></transition><transition><source ref='a'/><target ref='b'/><label "
           "kind='guard'>x &lt; v</label></transition></template><system>" +
           instances + system + ";</system></nta>";
}

}  // namespace shape_models
