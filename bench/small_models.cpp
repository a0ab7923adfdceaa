/*
 * Builds three timed-automata models as complete XML documents, returned by value as strings. Each
 * model function writes its declarations first, with its argument as the constant N, then its
 * templates and the system line. The location and transition helpers supply the graph inside each
 * template, and transitions find locations by id. Text is inserted without escaping, so comparison
 * signs in the strings must already be XML entities such as &lt;.
 */
#include "bench/small_models.h"

namespace small_models {

namespace {

std::string location(const char* id, const char* invariant = nullptr, bool committed = false) {
    // The id doubles as the displayed name, so it must be unique in its template and match the
    // init and transition references exactly.
    std::string text = std::string("<location id=\"") + id + "\"><name>" + id + "</name>";
    if (invariant != nullptr) {
        text += std::string("<label kind=\"invariant\">") + invariant + "</label>";
    }
    if (committed) text += "<committed/>";
    return text + "</location>\n";
}

// Filled by position: select, guard, sync, assignment. A null entry leaves that label out, and {}
// gives a transition that is free to fire at any time its target's invariant permits.
struct Labels {
    const char* select = nullptr;
    const char* guard = nullptr;
    const char* sync = nullptr;
    const char* assignment = nullptr;
};

std::string label(const char* kind, const char* text) {
    // Null yields an empty string, so transition can concatenate all four labels unconditionally.
    if (text == nullptr) return "";
    return std::string("<label kind=\"") + kind + "\">" + text + "</label>";
}

std::string transition(const char* source, const char* target, const Labels& labels) {
    return std::string("<transition><source ref=\"") + source + "\"/><target ref=\"" + target +
           "\"/>" + label("select", labels.select) + label("guard", labels.guard) +
           label("synchronisation", labels.sync) + label("assignment", labels.assignment) +
           "</transition>\n";
}

}  // namespace

// Needs at least one train, because ids run from 0 to N-1. The head of the list is the train that
// holds the bridge or is next to get it. An arrival while the gate is in Occ is appended, and the
// committed Stopping location lets no time pass before tail() is told to stop, so its x <= 10
// guard still holds. dequeue shifts the rest down and zeroes the vacated slot: with len 3, {2,0,1}
// becomes {0,1,0}, so stale entries do not multiply states.
std::string trainGate(int trains) {
    return "<nta>\n<declaration>const int N = " + std::to_string(trains) +
           ";\ntypedef int[0,N-1] id_t;\n"
           "chan appr[N], stop[N], leave[N];\nurgent chan go[N];\n"
           "id_t list[N + 1];\nint[0,N] len;\n"
           "void enqueue(id_t element) { list[len++] = element; }\n"
           "void dequeue() {\n  int i = 0;\n  len -= 1;\n"
           "  while (i &lt; len) { list[i] = list[i + 1]; i++; }\n  list[i] = 0;\n}\n"
           "id_t front() { return list[0]; }\n"
           "id_t tail() { return list[len - 1]; }\n"
           "</declaration>\n"
           "<template><name>Train</name><parameter>const id_t id</parameter>"
           "<declaration>clock x;</declaration>\n" +
           location("Safe") + location("Appr", "x &lt;= 20") + location("Stop") +
           location("Start", "x &lt;= 15") + location("Cross", "x &lt;= 5") +
           "<init ref=\"Safe\"/>\n" +
           transition("Safe", "Appr", {nullptr, nullptr, "appr[id]!", "x = 0"}) +
           transition("Appr", "Stop", {nullptr, "x &lt;= 10", "stop[id]?", nullptr}) +
           transition("Appr", "Cross", {nullptr, "x &gt;= 10", nullptr, "x = 0"}) +
           transition("Stop", "Start", {nullptr, nullptr, "go[id]?", "x = 0"}) +
           transition("Start", "Cross", {nullptr, "x &gt;= 7", nullptr, "x = 0"}) +
           transition("Cross", "Safe", {nullptr, "x &gt;= 3", "leave[id]!", nullptr}) +
           "</template>\n"
           "<template><name>Gate</name>\n" +
           location("Free") + location("Occ") + location("Sending", nullptr, true) +
           location("Stopping", nullptr, true) + "<init ref=\"Free\"/>\n" +
           transition("Free", "Occ", {"e : id_t", "len == 0", "appr[e]?", "enqueue(e)"}) +
           transition("Free", "Sending", {nullptr, "len &gt; 0", nullptr, nullptr}) +
           transition("Sending", "Occ", {nullptr, nullptr, "go[front()]!", nullptr}) +
           transition("Occ", "Stopping", {"e : id_t", nullptr, "appr[e]?", "enqueue(e)"}) +
           transition("Stopping", "Occ", {nullptr, nullptr, "stop[tail()]!", nullptr}) +
           transition("Occ", "Free", {"e : id_t", "e == front()", "leave[e]?", "dequeue()"}) +
           "</template>\n<system>system Train, Gate;</system>\n</nta>\n";
}

// A is left exactly at x = 1, where invariant and guard meet. The reset on the way from C to A is
// needed because x keeps running in B and C and could otherwise exceed A's invariant.
std::string parallel(int processes) {
    return "<nta>\n<declaration>const int N = " + std::to_string(processes) +
           ";\ntypedef int[1,N] pid_t;\n</declaration>\n"
           "<template><name>P</name><parameter>const pid_t pid</parameter>"
           "<declaration>clock x;</declaration>\n" +
           location("A", "x &lt;= 1") + location("B") + location("C") + "<init ref=\"A\"/>\n" +
           transition("A", "B", {nullptr, "x &gt;= 1", nullptr, "x = 0"}) +
           transition("B", "C", {}) + transition("C", "A", {nullptr, nullptr, nullptr, "x = 0"}) +
           "</template>\n<system>system P;</system>\n</nta>\n";
}

// Forks are shared booleans, tested and set in one transition, so two neighbours cannot both take
// one. The right fork wraps round: with N = 3, Phil(2) uses forks 2 and 0. Going back from HasLeft
// to Think keeps the ring from deadlocking when everyone holds a left fork.
std::string diningPhilosophers(int philosophers) {
    return "<nta>\n<declaration>const int N = " + std::to_string(philosophers) +
           ";\ntypedef int[0,N-1] id_t;\nbool fork[N];\n</declaration>\n"
           "<template><name>Phil</name><parameter>const id_t id</parameter>"
           "<declaration>clock x;\nid_t right() { return (id + 1) % N; }</declaration>\n" +
           location("Think") + location("HasLeft") + location("Eat", "x &lt;= 2") +
           location("Rest", "x &lt;= 1") + "<init ref=\"Think\"/>\n" +
           transition("Think", "HasLeft",
                      {nullptr, "!fork[id]", nullptr, "fork[id] = true, x = 0"}) +
           transition("HasLeft", "Eat",
                      {nullptr, "!fork[right()]", nullptr, "fork[right()] = true, x = 0"}) +
           transition("HasLeft", "Think", {nullptr, nullptr, nullptr, "fork[id] = false, x = 0"}) +
           transition("Eat", "Rest", {nullptr, "x &gt;= 1", nullptr,
                                      "fork[id] = false, fork[right()] = false, x = 0"}) +
           transition("Rest", "Think", {nullptr, nullptr, nullptr, "x = 0"}) +
           "</template>\n<system>system Phil;</system>\n</nta>\n";
}

}  // namespace small_models
