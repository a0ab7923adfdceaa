/*
 * Returns timed-automata models as XML text in which clock differences, wrapping counters and
 * repeated resets interact. One model is a fixed literal; the others splice in guards chosen by a
 * flag or a bound passed as an argument. The modulo-counter model assembles its edges through a
 * file-local helper. No function keeps state, so each call returns an independent document.
 * Counters wrap with % to stay in their declared ranges, so a range and its modulus have to change
 * together.
 */
#include "bench/least_cost_models.h"

namespace least_cost_models {

// A clock difference compared with the shared v is spelled out as four edges, one for each v from
// 0 to 3, with a constant in place of v. The test v == k leaves at most one of the four open at a
// time. In some families the bound runs the other way, as 3 - v: y - x > 3 at v = 0 down to y - x
// > 0 at v = 3. Widening the range of v means adding edges to each family.
std::string differenceLoops() {
    // P1 starts in a committed location, so it moves before time passes or another process acts,
    // and its edge without a guard means it can leave whatever v and w are. In P0, starting from v
    // = 1, a loop on L0 at x = 2 gives v = (1 + 3) % 4 = 0 and x - y = 2. Entering L1 then makes v
    // 1, and the way back wants x - y <= 1, so it stays shut at that v. P2's update 3 - v also
    // stays within 0 to 3.
    return "<nta><declaration>int[0,3] v = 1; int[0,2] w;</declaration>\n"
           "<template><name>T0</name><declaration>clock x, y;</declaration>\n"
           "<location id=\"p0l0\"><name>L0</name></location>\n"
           "<location id=\"p0l1\"><name>L1</name></location>\n"
           "<init ref=\"p0l0\"/>\n"
           "<transition><source ref=\"p0l0\"/><target ref=\"p0l0\"/><label kind=\"guard\">x &lt;= "
           "3</label><label kind=\"assignment\">y = 0, v = (v + 3) % 4</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l0\"/><label kind=\"guard\">v == 0 "
           "&amp;&amp; x - y &lt;= 0 &amp;&amp; x &lt;= 4</label><label kind=\"assignment\">y = "
           "0</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l0\"/><label kind=\"guard\">v == 1 "
           "&amp;&amp; x - y &lt;= 1 &amp;&amp; x &lt;= 4</label><label kind=\"assignment\">y = "
           "0</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l0\"/><label kind=\"guard\">v == 2 "
           "&amp;&amp; x - y &lt;= 2 &amp;&amp; x &lt;= 4</label><label kind=\"assignment\">y = "
           "0</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l0\"/><label kind=\"guard\">v == 3 "
           "&amp;&amp; x - y &lt;= 3 &amp;&amp; x &lt;= 4</label><label kind=\"assignment\">y = "
           "0</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l1\"/><label kind=\"guard\">v == 0 "
           "&amp;&amp; y - x &gt;= 0 &amp;&amp; y &gt; 0</label><label kind=\"assignment\">x = 0, "
           "v = 0</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l1\"/><label kind=\"guard\">v == 1 "
           "&amp;&amp; y - x &gt;= 1 &amp;&amp; y &gt; 0</label><label kind=\"assignment\">x = 0, "
           "v = 0</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l1\"/><label kind=\"guard\">v == 2 "
           "&amp;&amp; y - x &gt;= 2 &amp;&amp; y &gt; 0</label><label kind=\"assignment\">x = 0, "
           "v = 0</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l1\"/><label kind=\"guard\">v == 3 "
           "&amp;&amp; y - x &gt;= 3 &amp;&amp; y &gt; 0</label><label kind=\"assignment\">x = 0, "
           "v = 0</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l1\"/><label kind=\"guard\">v == 0 "
           "&amp;&amp; y - x &gt; 3 &amp;&amp; y &gt;= 4</label><label kind=\"assignment\">v = "
           "0</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l1\"/><label kind=\"guard\">v == 1 "
           "&amp;&amp; y - x &gt; 2 &amp;&amp; y &gt;= 4</label><label kind=\"assignment\">v = "
           "0</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l1\"/><label kind=\"guard\">v == 2 "
           "&amp;&amp; y - x &gt; 1 &amp;&amp; y &gt;= 4</label><label kind=\"assignment\">v = "
           "0</label></transition>\n"
           "<transition><source ref=\"p0l1\"/><target ref=\"p0l1\"/><label kind=\"guard\">v == 3 "
           "&amp;&amp; y - x &gt; 0 &amp;&amp; y &gt;= 4</label><label kind=\"assignment\">v = "
           "0</label></transition>\n"
           "<transition><source ref=\"p0l0\"/><target ref=\"p0l1\"/><label kind=\"guard\">y &lt;= "
           "4</label><label kind=\"assignment\">v = (v + 1) % 4</label></transition>\n"
           "</template>\n"
           "<template><name>T1</name><declaration>clock x, y;</declaration>\n"
           "<location id=\"p1l0\"><name>L0</name><committed/></location>\n"
           "<location id=\"p1l1\"><name>L1</name></location>\n"
           "<init ref=\"p1l0\"/>\n"
           "<transition><source ref=\"p1l0\"/><target ref=\"p1l1\"/><label kind=\"assignment\">x = "
           "0</label></transition>\n"
           "<transition><source ref=\"p1l0\"/><target ref=\"p1l1\"/><label kind=\"guard\">v == 0 "
           "&amp;&amp; y - x &gt; 3 &amp;&amp; x &lt; 2 &amp;&amp; w &lt; 1</label></transition>\n"
           "<transition><source ref=\"p1l0\"/><target ref=\"p1l1\"/><label kind=\"guard\">v == 1 "
           "&amp;&amp; y - x &gt; 2 &amp;&amp; x &lt; 2 &amp;&amp; w &lt; 1</label></transition>\n"
           "<transition><source ref=\"p1l0\"/><target ref=\"p1l1\"/><label kind=\"guard\">v == 2 "
           "&amp;&amp; y - x &gt; 1 &amp;&amp; x &lt; 2 &amp;&amp; w &lt; 1</label></transition>\n"
           "<transition><source ref=\"p1l0\"/><target ref=\"p1l1\"/><label kind=\"guard\">v == 3 "
           "&amp;&amp; y - x &gt; 0 &amp;&amp; x &lt; 2 &amp;&amp; w &lt; 1</label></transition>\n"
           "<transition><source ref=\"p1l1\"/><target ref=\"p1l0\"/></transition>\n"
           "</template>\n"
           "<template><name>T2</name><declaration>clock x, y;</declaration>\n"
           "<location id=\"p2l0\"><name>L0</name></location>\n"
           "<location id=\"p2l1\"><name>L1</name></location>\n"
           "<location id=\"p2l2\"><name>L2</name></location>\n"
           "<init ref=\"p2l0\"/>\n"
           "<transition><source ref=\"p2l0\"/><target ref=\"p2l1\"/></transition>\n"
           "<transition><source ref=\"p2l1\"/><target ref=\"p2l0\"/><label kind=\"guard\">v == 0 "
           "&amp;&amp; y - x &lt; 0</label><label kind=\"assignment\">v = 0</label></transition>\n"
           "<transition><source ref=\"p2l1\"/><target ref=\"p2l0\"/><label kind=\"guard\">v == 1 "
           "&amp;&amp; y - x &lt; 1</label><label kind=\"assignment\">v = 0</label></transition>\n"
           "<transition><source ref=\"p2l1\"/><target ref=\"p2l0\"/><label kind=\"guard\">v == 2 "
           "&amp;&amp; y - x &lt; 2</label><label kind=\"assignment\">v = 0</label></transition>\n"
           "<transition><source ref=\"p2l1\"/><target ref=\"p2l0\"/><label kind=\"guard\">v == 3 "
           "&amp;&amp; y - x &lt; 3</label><label kind=\"assignment\">v = 0</label></transition>\n"
           "<transition><source ref=\"p2l0\"/><target ref=\"p2l1\"/><label kind=\"guard\">x &gt; "
           "1</label><label kind=\"assignment\">v = 3 - v, w = (w + 1) % 3</label></transition>\n"
           "<transition><source ref=\"p2l1\"/><target ref=\"p2l2\"/><label kind=\"guard\">v == 0 "
           "&amp;&amp; y - x &gt; 0</label><label kind=\"assignment\">y = 0</label></transition>\n"
           "<transition><source ref=\"p2l1\"/><target ref=\"p2l2\"/><label kind=\"guard\">v == 1 "
           "&amp;&amp; y - x &gt; 1</label><label kind=\"assignment\">y = 0</label></transition>\n"
           "<transition><source ref=\"p2l1\"/><target ref=\"p2l2\"/><label kind=\"guard\">v == 2 "
           "&amp;&amp; y - x &gt; 2</label><label kind=\"assignment\">y = 0</label></transition>\n"
           "<transition><source ref=\"p2l1\"/><target ref=\"p2l2\"/><label kind=\"guard\">v == 3 "
           "&amp;&amp; y - x &gt; 3</label><label kind=\"assignment\">y = 0</label></transition>\n"
           "</template>\n"
           "<system>P0 = T0(); P1 = T1(); P2 = T2(); system P0, P1, P2;</system></nta>\n";
}

namespace {

// Formats one edge between two location ids, which must match ids declared in the same template.
// Guard and assignment are inserted as they come, so the caller writes < and && as XML entities.
std::string transition(const char* source, const char* target, const std::string& guard,
                       const std::string& assignment) {
    // The first literal is wrapped in std::string because source is a plain pointer, and a literal
    // plus a pointer does not compile.
    std::string text =
        std::string("<transition><source ref=\"") + source + "\"/><target ref=\"" + target + "\"/>";
    // An empty string means no label at all, so the edge is unguarded, or leaves the variables and
    // clocks as they are.
    if (!guard.empty()) text += "<label kind=\"guard\">" + guard + "</label>";
    if (!assignment.empty()) text += "<label kind=\"assignment\">" + assignment + "</label>";
    return text + "</transition>\n";
}

}  // namespace

// c changes on every edge but the last and wraps at 80. Since 80 is a multiple of 4, wrapping does
// not disturb c % 4: 79 + 11 = 90 becomes 10, and both leave 2. Another modulus for c should keep
// that property and match the declared int[0,79].
std::string counterModulo(bool differenceGuards) {
    // Guards of L1 and L2: the difference of the clocks against c modulo 4,
    // or a single clock against a constant.
    const std::string intoL0 = differenceGuards ? "x - y &lt;= c % 4" : "y &lt;= 2";
    // L1 is entered at x >= 1 with y reset, so y - x is at most -1 there and this guard holds in
    // both variants. The return to L0 is the one that depends on c: one loop on L0 gives c = 2,
    // entering L1 gives 13, and 13 % 4 = 1 admits x - y <= 1 only if x was exactly 1 on entry.
    const std::string intoL2 = differenceGuards ? "y - x &lt; c % 4" : "x &gt;= 1";
    // The invariant x <= 3 of L2 excludes the guard x > 3 on its edge to L3, so L3 is not reached;
    // loosening the invariant or the guard would change that.
    return "<nta><declaration>int[0,79] c; int[0,2] w;</declaration>\n"
           "<template><name>T0</name><declaration>clock x, y;</declaration>\n"
           "<location id=\"l0\"><name>L0</name><label kind=\"invariant\">x &lt;= 3</label>"
           "</location>\n"
           "<location id=\"l1\"><name>L1</name><label kind=\"invariant\">y &lt;= 3</label>"
           "</location>\n"
           "<location id=\"l2\"><name>L2</name><label kind=\"invariant\">x &lt;= 3</label>"
           "</location>\n"
           "<location id=\"l3\"><name>L3</name></location>\n"
           "<init ref=\"l0\"/>\n" +
           transition("l0", "l1", "x &gt;= 1", "c = (c + 11) % 80, y = 0") +
           transition("l0", "l0", "", "c = (c + 2) % 80, x = 0") +
           transition("l1", "l0", intoL0, "c = (c + 3) % 80, x = 0") +
           transition("l1", "l2", intoL2, "c = (c + 2) % 80, w = (w + 1) % 3, x = 0") +
           transition("l2", "l0", "y &gt;= 2", "c = (c + 11) % 80, y = 0") +
           transition("l2", "l3", "x &gt; 3", "") +
           "</template>\n"
           "<system>P0 = T0(); system P0;</system></nta>\n";
}

// The template parameter ranges over a scalar set of size 3, so naming P alone in the system line
// creates three interchangeable processes, each with its own x and y. yBound should be at least 5:
// with 4, y could not reach the guard y >= 5 that resets it, and time would stop at 4. With 7, y
// is reset somewhere between 5 and 7.
std::string resetPairs(int yBound) {
    // Only the opening of a self-loop on a, used for both edges; each use has to add its own
    // labels and the closing transition tag.
    const std::string loop = "<transition><source ref=\"a\"/><target ref=\"a\"/>";
    // The two loops reset x and y independently, so x can restart several times while y runs on:
    // resets of x at times 2 and 4 leave y = 4, still short of its guard.
    return "<nta><declaration>typedef scalar[3] id_t;</declaration>\n"
           "<template><name>P</name><parameter>const id_t i</parameter>"
           "<declaration>clock x, y;</declaration>\n"
           "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 9 &amp;&amp; "
           "y &lt;= " +
           std::to_string(yBound) +
           "</label></location>\n"
           "<init ref=\"a\"/>\n" +
           loop +
           "<label kind=\"guard\">x &gt;= 2</label>"
           "<label kind=\"assignment\">x = 0</label></transition>\n" +
           loop +
           "<label kind=\"guard\">y &gt;= 5</label>"
           "<label kind=\"assignment\">y = 0</label></transition>\n"
           "</template>\n"
           "<system>system P;</system></nta>\n";
}

}  // namespace least_cost_models
