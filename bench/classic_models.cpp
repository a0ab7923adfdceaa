/*
 * Builds model documents as strings: two helpers write location and transition elements, and the
 * public functions join them with declarations, an initial location and a system line. Sizes and
 * constants are printed into the declarations, so the automata text mostly refers to them by name.
 * Text is inserted as given, so guards, invariants and function bodies must already be
 * XML-escaped. The query functions return bare formulas, with no escaping, and depend on the
 * template, location and variable names their models use; renaming one side breaks the other.
 */
#include "bench/classic_models.h"

namespace classic_models {

namespace {

// Transitions and the init element refer to the id, while queries use the name. The invariant is
// copied unescaped; null leaves the location without one, so time there is unbounded.
std::string location(const char* id, const char* name, const char* invariant = nullptr) {
    std::string text = std::string("<location id=\"") + id + "\"><name>" + name + "</name>";
    if (invariant != nullptr)
        text += std::string("<label kind=\"invariant\">") + invariant + "</label>";
    return text + "</location>\n";
}

// A transition with any of its labels; null leaves a label out.
std::string transition(const char* source, const char* target, const char* guard, const char* sync,
                       const char* assignment) {
    // The two ends are location ids, not names, and must match ids written by location() in the
    // same template.
    std::string text =
        std::string("<transition><source ref=\"") + source + "\"/><target ref=\"" + target + "\"/>";
    if (guard != nullptr) text += std::string("<label kind=\"guard\">") + guard + "</label>";
    if (sync != nullptr) {
        text += std::string("<label kind=\"synchronisation\">") + sync + "</label>";
    }
    if (assignment != nullptr) {
        text += std::string("<label kind=\"assignment\">") + assignment + "</label>";
    }
    return text + "</transition>\n";
}

}  // namespace

// Ids start at 1 because id == 0 means that nobody is competing. The strict x > k against the
// invariant x <= k gives exclusion. With k = 10, two processes may enter req at time 0 and one may
// write at once; the other must write by time 10, so the first, which waits past 10, then reads a
// foreign id. With x >= k it could enter at 10 just before the other writes, and both would end in
// cs.
std::string fischer(int processes, int k) {
    return "<nta>\n<declaration>const int N = " + std::to_string(processes) +
           ";\nconst int k = " + std::to_string(k) +
           ";\ntypedef int[1,N] pid_t;\nint[0,N] id;\n</declaration>\n"
           "<template><name>P</name><parameter>const pid_t pid</parameter>"
           "<declaration>clock x;</declaration>\n" +
           location("a", "A") + location("r", "req", "x &lt;= k") + location("w", "wait") +
           location("c", "cs") + "<init ref=\"a\"/>\n" +
           transition("a", "r", "id == 0", nullptr, "x = 0") +
           transition("r", "w", "x &lt;= k", nullptr, "x = 0, id = pid") +
           transition("w", "r", "id == 0", nullptr, "x = 0") +
           transition("w", "c", "x &gt; k &amp;&amp; id == pid", nullptr, nullptr) +
           transition("c", "a", nullptr, nullptr, "id = 0") +
           "</template>\n<system>system P;</system>\n</nta>\n";
}

// Needs at least two processes. One pair is enough, since processes differ only in their pid.
std::string fischerMutexViolation() {
    return "E<> P(1).cs && P(2).cs";
}

// The bus clock y measures the time since the last begin or collision. With sigma = 26, a station
// beginning at 0 and another at 20 put the bus in Collision with y = 0, and cd must follow before
// 46, while the first has x < 52. Each Station location has a cd? edge, so the broadcast moves
// them all to Retry. The other channels are binary: one station pairs with the bus.
std::string csmacd(int stations, int lambda, int sigma) {
    return "<nta>\n<declaration>const int N = " + std::to_string(stations) +
           ";\nconst int lambda = " + std::to_string(lambda) +
           ";\nconst int sigma = " + std::to_string(sigma) +
           ";\ntypedef int[1,N] sid_t;\nchan begin, end, busy;\nbroadcast chan cd;\n"
           "</declaration>\n"
           "<template><name>Bus</name><declaration>clock y;</declaration>\n" +
           location("i", "Idle") + location("a", "Active") +
           location("c", "Collision", "y &lt; sigma") + "<init ref=\"i\"/>\n" +
           transition("i", "a", nullptr, "begin?", "y = 0") +
           transition("a", "i", nullptr, "end?", "y = 0") +
           transition("a", "a", "y &gt;= sigma", "busy!", nullptr) +
           transition("a", "c", "y &lt; sigma", "begin?", "y = 0") +
           transition("c", "i", "y &lt; sigma", "cd!", "y = 0") +
           "</template>\n"
           "<template><name>Station</name><parameter>const sid_t sid</parameter>"
           "<declaration>clock x;</declaration>\n" +
           location("w", "Wait") + location("t", "Transm", "x &lt;= lambda") +
           location("r", "Retry", "x &lt; 2 * sigma") + "<init ref=\"w\"/>\n" +
           transition("w", "t", nullptr, "begin!", "x = 0") +
           transition("w", "r", nullptr, "busy?", "x = 0") +
           transition("w", "r", nullptr, "cd?", "x = 0") +
           transition("t", "w", "x == lambda", "end!", "x = 0") +
           transition("t", "r", nullptr, "cd?", "x = 0") +
           transition("r", "t", "x &lt; 2 * sigma", "begin!", "x = 0") +
           transition("r", "r", "x &lt; 2 * sigma", "busy?", "x = 0") +
           transition("r", "r", nullptr, "cd?", "x = 0") +
           "</template>\n<system>system Bus, Station;</system>\n</nta>\n";
}

// Contradicts the invariant x <= lambda of Transm. It uses the model's own constant, so it fits
// whatever lambda was passed.
std::string csmacdUnreachable() {
    return "E<> Station(1).Transm && Station(1).x > lambda";
}

// Needs at least one station, as the initial location p0 comes from the first round of the loop.
// Channels count from 0 and station ids from 1, hence TT[id - 1] in the Station template.
std::string fddi(int stations) {
    const std::string n = std::to_string(stations);
    std::string ringLocations;
    std::string ringEdges;
    for (int i = 0; i < stations; ++i) {
        const std::string k = std::to_string(i);
        const std::string pass = "p" + k;
        const std::string wait = "w" + k;
        // The bound t <= 0 forbids any delay while the token is being passed on.
        ringLocations += location(pass.c_str(), ("pass" + k).c_str(), "t &lt;= 0");
        ringLocations += location(wait.c_str(), ("wait" + k).c_str());
        // Wraps round: with 3 stations, w2 leads back to p0.
        const std::string next = "p" + std::to_string((i + 1) % stations);
        ringEdges += transition(pass.c_str(), wait.c_str(), nullptr, ("TT[" + k + "]!").c_str(),
                                nullptr);
        // The reset is needed to enter the next pass location, whose invariant holds only at t =
        // 0.
        ringEdges += transition(wait.c_str(), next.c_str(), nullptr, ("RT[" + k + "]?").c_str(),
                                "t = 0");
    }
    // Guards are tested before the resets, so trt still holds the time since the previous arrival
    // when TTRT is compared. Arrivals at q0 reset xB and those at q4 reset xA, so the clock
    // bounding q3 or q7 still runs from the arrival before. With 2 stations TTRT is 100: a token
    // arriving at q0 after 60 leads to q2 for exactly 20, then q3 until xA = 120, which leaves at
    // most 40 for asynchronous frames.
    return "<nta>\n<declaration>const int N = " + n +
           ";\nconst int TTRT = 50 * N;\nconst int SA = 20;\ntypedef int[1,N] id_t;\n"
           "chan TT[N], RT[N];\n</declaration>\n"
           "<template><name>Ring</name><declaration>clock t;</declaration>\n" +
           ringLocations + "<init ref=\"p0\"/>\n" + ringEdges +
           "</template>\n"
           "<template><name>Station</name><parameter>const id_t id</parameter>"
           "<declaration>clock trt, xA, xB;</declaration>\n" +
           location("q0", "q0") + location("q1", "q1", "trt &lt;= SA") +
           location("q2", "q2", "trt &lt;= SA") + location("q3", "q3", "xA &lt;= TTRT + SA") +
           location("q4", "q4") + location("q5", "q5", "trt &lt;= SA") +
           location("q6", "q6", "trt &lt;= SA") + location("q7", "q7", "xB &lt;= TTRT + SA") +
           "<init ref=\"q0\"/>\n" +
           transition("q0", "q1", "trt &gt;= TTRT", "TT[id - 1]?", "trt = 0, xB = 0") +
           transition("q0", "q2", "trt &lt; TTRT", "TT[id - 1]?", "trt = 0, xB = 0") +
           transition("q1", "q4", "trt == SA", "RT[id - 1]!", nullptr) +
           transition("q2", "q3", "trt == SA", nullptr, nullptr) +
           transition("q3", "q4", nullptr, "RT[id - 1]!", nullptr) +
           transition("q4", "q5", "trt &gt;= TTRT", "TT[id - 1]?", "trt = 0, xA = 0") +
           transition("q4", "q6", "trt &lt; TTRT", "TT[id - 1]?", "trt = 0, xA = 0") +
           transition("q5", "q0", "trt == SA", "RT[id - 1]!", nullptr) +
           transition("q6", "q7", "trt == SA", nullptr, nullptr) +
           transition("q7", "q0", nullptr, "RT[id - 1]!", nullptr) +
           "</template>\n<system>system Ring, Station;</system>\n</nta>\n";
}

// Both locations are named per station because asynchronous sending alternates between q3 and q7.
// Needs at least two stations.
std::string fddiTwoAsynchronous() {
    return "E<> (Station(1).q3 || Station(1).q7) && (Station(2).q3 || Station(2).q7)";
}

// The array index is the priority, 0 being the highest, so the order of periods and wcets matters.
std::string scheduling(const int (&periods)[3], const int (&wcets)[3], int queue) {
    // Writes an array initialiser: 4, 6, 8 becomes {4, 6, 8}.
    auto list = [](const int(&values)[3]) {
        std::string text = "{";
        for (int k = 0; k < 3; ++k) {
            if (k > 0) text += ", ";
            text += std::to_string(values[k]);
        }
        return text + "}";
    };
    std::string runs;
    std::string dispatches;
    for (int i = 0; i < 3; ++i) {
        const std::string k = std::to_string(i);
        const std::string run = "r" + k;
        const std::string clock = "e[" + k + "]";
        runs += location(run.c_str(), ("Run" + k).c_str(), (clock + " &lt;= C[" + k + "]").c_str());
        std::string guard = "pending[" + k + "] &gt; 0";
        // Requires all higher priorities to be empty: for i = 2 the guard is pending[2] > 0 with
        // pending[0] and pending[1] both 0. Together with the edge back to Idle, exactly one way
        // out of Dispatch is enabled for any pending counts, so the committed location cannot get
        // stuck.
        for (int j = 0; j < i; ++j) guard += " &amp;&amp; pending[" + std::to_string(j) + "] == 0";
        dispatches +=
            transition("d", run.c_str(), guard.c_str(), nullptr, (clock + " = 0").c_str());
        // The count drops when the job ends, so a running job still takes up one of the Q places.
        dispatches += transition(run.c_str(), "d", (clock + " == C[" + k + "]").c_str(), nullptr,
                                 ("pending[" + k + "]--").c_str());
        // release is a binary channel, so a thread needs a partner to release a job. Without this
        // loop a running job would block the release, and the thread's invariant t <= P[id] would
        // stop time.
        dispatches += transition(run.c_str(), run.c_str(), nullptr, "release?", nullptr);
    }
    // At a full queue the thread takes the edge without release, which keeps pending[id] within
    // int[0,Q] and lets its period restart. Dispatch is spelled out by hand because location()
    // cannot mark a location as committed.
    return "<nta>\n<declaration>const int N = 3;\nconst int Q = " + std::to_string(queue) +
           ";\ntypedef int[0,N-1] id_t;\nconst int P[N] = " + list(periods) +
           ";\nconst int C[N] = " + list(wcets) +
           ";\nint[0,Q] pending[N];\nbool overflow;\nchan release;\n</declaration>\n"
           "<template><name>Thread</name><parameter>const id_t id</parameter>"
           "<declaration>clock t;</declaration>\n" +
           location("w", "Wait", "t &lt;= P[id]") + "<init ref=\"w\"/>\n" +
           transition("w", "w", "t == P[id] &amp;&amp; pending[id] &lt; Q", "release!",
                      "t = 0, pending[id]++") +
           transition("w", "w", "t == P[id] &amp;&amp; pending[id] == Q", nullptr,
                      "t = 0, overflow = true") +
           "</template>\n<template><name>Scheduler</name><declaration>clock e[N];</declaration>\n" +
           location("i", "Idle") +
           "<location id=\"d\"><name>Dispatch</name><committed/></location>\n" + runs +
           "<init ref=\"i\"/>\n" + dispatches +
           transition("d", "i",
                      "pending[0] == 0 &amp;&amp; pending[1] == 0 &amp;&amp; pending[2] == 0",
                      nullptr, nullptr) +
           transition("i", "d", nullptr, "release?", nullptr) +
           "</template>\n<system>system Thread, Scheduler;</system>\n</nta>\n";
}

// Idle is entered only with all counts at 0, and a release raises a count in the same step that
// moves the scheduler to Dispatch.
std::string schedulingIdleWithWork() {
    return "E<> Scheduler.Idle && pending[0] > 0";
}

// All clocks and variables are local to the template, so processes do not interact. For p == 2 two
// steps, each needing x > 2 after a reset, put access at y > 4 and before 10. Leaving access
// clears just p; the next pick resets the rest.
std::string corsso(int processes) {
    return "<nta>\n<declaration>const int N = " + std::to_string(processes) +
           ";\ntypedef int[1,N] pid_t;\n</declaration>\n"
           "<template><name>P</name><parameter>const pid_t pid</parameter>"
           "<declaration>clock x, y;\nint[0,3] a = 0, p = 0;</declaration>\n" +
           location("u", "auth") + location("c", "access") + "<init ref=\"u\"/>\n" +
           transition("u", "u", "p &gt; 0 &amp;&amp; x &gt; 2 &amp;&amp; a &lt; 2", nullptr,
                      "a = a + 1, x = 0") +
           transition("u", "u", "p == 0", nullptr, "p = 1, a = 0, x = 0, y = 0") +
           transition("u", "u", "p == 0", nullptr, "p = 2, a = 0, x = 0, y = 0") +
           transition("u", "c", "y &lt; 10 &amp;&amp; p == 1 &amp;&amp; a &gt;= 1", nullptr,
                      nullptr) +
           transition("u", "c", "y &lt; 10 &amp;&amp; p == 2 &amp;&amp; a &gt;= 2", nullptr,
                      nullptr) +
           transition("c", "u", nullptr, nullptr, "p = 0") +
           "</template>\n<system>system P;</system>\n</nta>\n";
}

// Forks count from 1, so the channel arrays have N + 1 entries and index 0 stays unused. With 3
// philosophers the first takes fork 3 then 1, the second fork 1 then 2. Giving the left fork back
// at 3 resolves the case where all hold their left one. Entering rel resets x, which its invariant
// x <= 0 requires.
std::string diningPhilosophers(int philosophers) {
    return "<nta>\n<declaration>const int N = " + std::to_string(philosophers) +
           ";\ntypedef int[1,N] id_t;\nchan take[N + 1], release[N + 1];\n</declaration>\n"
           "<template><name>Philosopher</name><parameter>const id_t i</parameter>"
           "<declaration>clock x;\nconst int left = i == 1 ? N : i - 1;</declaration>\n" +
           location("i", "idle") + location("a", "acq", "x &lt;= 3") +
           location("e", "eat", "x &lt;= 10") + location("r", "rel", "x &lt;= 0") +
           "<init ref=\"i\"/>\n" + transition("i", "a", nullptr, "take[left]!", "x = 0") +
           transition("a", "i", "x &gt;= 3", "release[left]!", nullptr) +
           transition("a", "e", "x &lt;= 3", "take[i]!", "x = 0") +
           transition("e", "r", "x &gt;= 10", "release[i]!", "x = 0") +
           transition("r", "i", nullptr, "release[left]!", nullptr) +
           "</template>\n"
           "<template><name>Fork</name><parameter>const id_t j</parameter>\n" +
           location("f", "free") + location("t", "taken") + "<init ref=\"f\"/>\n" +
           transition("f", "t", nullptr, "take[j]?", nullptr) +
           transition("t", "f", nullptr, "release[j]?", nullptr) +
           "</template>\n<system>system Philosopher, Fork;</system>\n</nta>\n";
}

// Acquiring needs x < 1 and y >= 1 together. If the lock is released at time 5, a process that
// entered B at 5.5 can acquire at 6 with x = 0.5, while one that entered at 5 has x = 1 by then
// and can only go back to A. As y starts at 0, the first acquisition waits too.
std::string parallelLock(int processes) {
    return "<nta>\n<declaration>const int N = " + std::to_string(processes) +
           ";\ntypedef int[1,N] id_t;\nchan acquire, release;\n</declaration>\n"
           "<template><name>P</name><parameter>const id_t i</parameter>"
           "<declaration>clock x;</declaration>\n" +
           location("a", "A") + location("b", "B") + location("c", "C", "x &lt;= 3") +
           "<init ref=\"a\"/>\n" + transition("a", "b", nullptr, nullptr, "x = 0") +
           transition("b", "a", "x &gt;= 1", nullptr, nullptr) +
           transition("b", "c", "x &lt; 1", "acquire!", "x = 0") +
           transition("c", "a", "x &gt;= 1", "release!", nullptr) +
           "</template>\n"
           "<template><name>Lock</name><declaration>clock y;</declaration>\n" +
           location("u", "U") + location("l", "L") + "<init ref=\"u\"/>\n" +
           transition("u", "l", "y &gt;= 1", "acquire?", nullptr) +
           transition("l", "u", nullptr, "release?", "y = 0") +
           "</template>\n<system>system P, Lock;</system>\n</nta>\n";
}

// A parcel waits when both its where and its holder are -1; load(), grab(), release() and
// advance() must keep these fields in step with the belt cells. Needs at least one parcel for the
// index types to have a value.
std::string sortingBelt(int cells, int parcels) {
    const std::string n = std::to_string(cells);
    std::string kinds;
    for (int p = 0; p < parcels; ++p) {
        // Starts each parcel as waiting. Four parcels get kinds 1, 2, 3, 1.
        kinds += (p == 0 ? "{" : ", {") + std::to_string(p % 3 + 1) + ", -1, -1}";
    }
    // Integer division rounds down: 9 cells put the stations at cells 2, 4 and 6.
    const auto at = [&](int quarters) { return std::to_string(cells * quarters / 4); };
    // advance() saves the last parcel and shifts from the far end, since shifting from the front
    // would copy cell 0 over the whole belt. It then recomputes sensed, so a sensed cell holds a
    // parcel; ready() relies on this before using the parcel as an index, and grab() clears both
    // fields together. The Loader's two guards are complementary, so from x = 2 one edge is
    // enabled and its invariant x <= 3 never blocks time. handling() reads the parcel that grab()
    // recorded, so a kind 2 parcel is held for 1 to 3 time units.
    return "<nta>\n<declaration>const int CELLS = " + n +
           ";\nconst int PARCELS = " + std::to_string(parcels) +
           ";\nconst int STATIONS = 3;\nconst int TICK = 4;\nconst int LIMIT = 3;\n"
           "typedef int[0, CELLS - 1] cell_id;\n"
           "typedef int[0, PARCELS - 1] parcel_id;\n"
           "typedef int[0, STATIONS - 1] station_id;\n"
           "typedef struct { int[-1, PARCELS - 1] parcel; bool sensed; } cell_t;\n"
           "typedef struct { cell_id at; int[1, 3] accepts; bool busy; } station_t;\n"
           "typedef struct { int[1, 3] kind; int[-1, CELLS - 1] where; "
           "int[-1, STATIONS - 1] holder; } parcel_t;\n"
           "cell_t belt[CELLS];\n"
           "station_t station[STATIONS] = { {" +
           at(1) + ", 1, false}, {" + at(2) + ", 2, false}, {" + at(3) +
           ", 3, false} };\n"
           "parcel_t parcel[PARCELS] = { " +
           kinds +
           " };\n"
           "bool waiting(parcel_id p) {\n"
           "  return parcel[p].where == -1 &amp;&amp; parcel[p].holder == -1;\n"
           "}\n"
           "int[-1, PARCELS - 1] nextParcel() {\n"
           "  for (p : parcel_id) if (waiting(p)) return p;\n"
           "  return -1;\n"
           "}\n"
           "bool clearAhead(int n) {\n"
           "  int i;\n"
           "  for (i = 0; i &lt; n; i++) if (belt[i].parcel != -1) return false;\n"
           "  return true;\n"
           "}\n"
           "int[0, CELLS] onBelt() {\n"
           "  int[0, CELLS] n = 0;\n"
           "  for (c : cell_id) if (belt[c].parcel != -1) n++;\n"
           "  return n;\n"
           "}\n"
           "bool canLoad() {\n"
           "  return onBelt() &lt; LIMIT &amp;&amp; clearAhead(2) &amp;&amp; nextParcel() != -1;\n"
           "}\n"
           "void load() {\n"
           "  int[-1, PARCELS - 1] p = nextParcel();\n"
           "  belt[0].parcel = p;\n"
           "  parcel[p].where = 0;\n"
           "}\n"
           "bool sensorAt(cell_id c) {\n"
           "  for (s : station_id) if (station[s].at == c) return true;\n"
           "  return false;\n"
           "}\n"
           "void advance() {\n"
           "  int i;\n"
           "  int[-1, PARCELS - 1] last = belt[CELLS - 1].parcel;\n"
           "  for (i = CELLS - 1; i &gt; 0; i--) belt[i] = belt[i - 1];\n"
           "  belt[0].parcel = -1;\n"
           "  if (last != -1) parcel[last].where = -1;\n"
           "  for (c : cell_id) {\n"
           "    belt[c].sensed = belt[c].parcel != -1 &amp;&amp; sensorAt(c);\n"
           "    if (belt[c].parcel != -1) parcel[belt[c].parcel].where = c;\n"
           "  }\n"
           "}\n"
           "bool ready(station_id s) {\n"
           "  cell_t here = belt[station[s].at];\n"
           "  if (station[s].busy || !here.sensed) return false;\n"
           "  return parcel[here.parcel].kind == station[s].accepts;\n"
           "}\n"
           "void grab(station_id s) {\n"
           "  int[-1, PARCELS - 1] p = belt[station[s].at].parcel;\n"
           "  belt[station[s].at].parcel = -1;\n"
           "  belt[station[s].at].sensed = false;\n"
           "  parcel[p].where = -1;\n"
           "  parcel[p].holder = s;\n"
           "  station[s].busy = true;\n"
           "}\n"
           "int[1, 4] handling(station_id s) {\n"
           "  for (p : parcel_id) if (parcel[p].holder == s) return parcel[p].kind + 1;\n"
           "  return 1;\n"
           "}\n"
           "void release(station_id s) {\n"
           "  for (p : parcel_id) if (parcel[p].holder == s) parcel[p].holder = -1;\n"
           "  station[s].busy = false;\n"
           "}\n"
           "</declaration>\n"
           "<template><name>Loader</name><declaration>clock x;</declaration>\n" +
           location("f", "Feed", "x &lt;= 3") + "<init ref=\"f\"/>\n" +
           transition("f", "f", "x &gt;= 2 &amp;&amp; canLoad()", nullptr, "load(), x = 0") +
           transition("f", "f", "x &gt;= 2 &amp;&amp; !canLoad()", nullptr, "x = 0") +
           "</template>\n"
           "<template><name>Belt</name><declaration>clock t;</declaration>\n" +
           location("r", "Run", "t &lt;= TICK") + "<init ref=\"r\"/>\n" +
           transition("r", "r", "t == TICK", nullptr, "advance(), t = 0") +
           "</template>\n"
           "<template><name>Station</name><parameter>const station_id s</parameter>"
           "<declaration>clock y;</declaration>\n" +
           location("w", "Watch") + location("h", "Hold", "y &lt;= handling(s)") +
           "<init ref=\"w\"/>\n" + transition("w", "h", "ready(s)", nullptr, "grab(s), y = 0") +
           transition("h", "w", "y &gt;= 1", nullptr, "release(s)") +
           "</template>\n<system>system Loader, Belt, Station;</system>\n</nta>\n";
}

}  // namespace classic_models
