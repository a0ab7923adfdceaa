#include "bench/classic_models.h"

namespace classic_models {

namespace {

std::string location(const char* id, const char* name, const char* invariant = nullptr) {
    std::string text = std::string("<location id=\"") + id + "\"><name>" + name + "</name>";
    if (invariant != nullptr)
        text += std::string("<label kind=\"invariant\">") + invariant + "</label>";
    return text + "</location>\n";
}

// A transition with any of its labels; null leaves a label out.
std::string transition(const char* source, const char* target, const char* guard, const char* sync,
                       const char* assignment) {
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

std::string fischerMutexViolation() {
    return "E<> P(1).cs && P(2).cs";
}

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

std::string csmacdUnreachable() {
    return "E<> Station(1).Transm && Station(1).x > lambda";
}

std::string fddi(int stations) {
    const std::string n = std::to_string(stations);
    std::string ringLocations;
    std::string ringEdges;
    for (int i = 0; i < stations; ++i) {
        const std::string k = std::to_string(i);
        const std::string pass = "p" + k;
        const std::string wait = "w" + k;
        ringLocations += location(pass.c_str(), ("pass" + k).c_str(), "t &lt;= 0");
        ringLocations += location(wait.c_str(), ("wait" + k).c_str());
        const std::string next = "p" + std::to_string((i + 1) % stations);
        ringEdges += transition(pass.c_str(), wait.c_str(), nullptr, ("TT[" + k + "]!").c_str(),
                                nullptr);
        ringEdges += transition(wait.c_str(), next.c_str(), nullptr, ("RT[" + k + "]?").c_str(),
                                "t = 0");
    }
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

std::string fddiTwoAsynchronous() {
    return "E<> (Station(1).q3 || Station(1).q7) && (Station(2).q3 || Station(2).q7)";
}

std::string scheduling(const int (&periods)[3], const int (&wcets)[3], int queue) {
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
        for (int j = 0; j < i; ++j) guard += " &amp;&amp; pending[" + std::to_string(j) + "] == 0";
        dispatches +=
            transition("d", run.c_str(), guard.c_str(), nullptr, (clock + " = 0").c_str());
        dispatches += transition(run.c_str(), "d", (clock + " == C[" + k + "]").c_str(), nullptr,
                                 ("pending[" + k + "]--").c_str());
        dispatches += transition(run.c_str(), run.c_str(), nullptr, "release?", nullptr);
    }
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

std::string schedulingIdleWithWork() {
    return "E<> Scheduler.Idle && pending[0] > 0";
}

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

}  // namespace classic_models
