// The server at and beyond its limits, over a live pipe: more clocks than
// clock difference diagrams hold, difference constraints whose bound ranges
// over millions of values, liveness over wide disjunctions, running out of
// memory, address-space limits and stack limits. Each table is judged by
// what the client sees (the server's standard error joins its output, so
// nothing may be written there), and after every case the session still
// loads and checks a small model.
//
// Address-space limits cannot be combined with AddressSanitizer, whose
// shadow memory needs more address space than any such limit leaves: in
// the sanitizer build the cases that need one are skipped and the others
// run without a limit.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/model/parser/encoded_text.h"
#include "tests/server/server_process.h"
#include "tests/server/session_text.h"

namespace {

using QAMO::testing::encodedIn;

const char* const kServer = TESSEL_SERVER_PATH;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitsWork = false;
#else
constexpr bool kLimitsWork = true;
#endif

// The limit every case runs under where limits work: 2 GiB.
constexpr unsigned long kTwoGiB = 2097152;

const std::string kOutOfMemory = lines(
    "error|Out of memory. See |https://tessel.example.org/issues/out-of-memory|"
    "for more information.|.|");
const std::string kHolds = "ok\nT\n-1 0 \n";
const std::string kFails = "ok\nF\n-1 0 \n";
const std::string kCannotEvaluate = "ok\nE\n-1 0 \n";

// A template T with locations a (initial) and b, an edge a -> b and more
// transitions as given.
std::string model(const std::string& declarations, const std::string& guard,
                  const std::string& invariant = "", const std::string& transitions = "") {
    std::string text = "<nta><declaration>" + declarations +
                       "</declaration><template><name>T</name><location id=\"a\"><name>a</name>";
    if (!invariant.empty()) text += "<label kind=\"invariant\">" + invariant + "</label>";
    text +=
        "</location><location id=\"b\"><name>b</name></location><init ref=\"a\"/>"
        "<transition><source ref=\"a\"/><target ref=\"b\"/>";
    if (!guard.empty()) text += "<label kind=\"guard\">" + guard + "</label>";
    return text + "</transition>" + transitions + "</template><system>system T;</system></nta>";
}

std::string load(const std::string& document) {
    return "newXMLSystem2\n" + document + "\n.\n";
}

std::string query(const std::string& formula) {
    return "modelCheck\n" + formula + "\n.\n";
}

// The state of T in a with no variables and every clock at any value.
const std::string kStateInA = "getTransitions\n0\n.\n.\n.\n";

// A script that runs the server under an address-space limit in KiB where
// limits work (0: none) and a stack limit in KiB (0: the test's own), or ends
// with status 99 when a limit cannot be set; the server's standard error
// joins its output when asked. A soft address-space limit can be raised
// while the server runs.
class LimitScript {
  public:
    LimitScript(unsigned long limit, bool joinErrors, bool soft = false, unsigned long stack = 0) {
        // Tests run in parallel processes, each with its own scripts.
        static int count = 0;
        path = testing::TempDir() + "tessel-limited-" + std::to_string(getpid()) + "-" +
               std::to_string(++count) + ".sh";
        std::ofstream out(path);
        out << "#!/bin/sh\n";
        if (limit != 0 && kLimitsWork) {
            out << "ulimit " << (soft ? "-S " : "") << "-v " << limit << " || exit 99\n";
        }
        if (stack != 0) out << "ulimit -s " << stack << " || exit 99\n";
        out << "exec '" << kServer << "'" << (joinErrors ? " 2>&1" : "") << "\n";
        out.close();
        chmod(path.c_str(), 0700);
    }
    ~LimitScript() { std::remove(path.c_str()); }
    LimitScript(const LimitScript&) = delete;
    LimitScript& operator=(const LimitScript&) = delete;

    std::string path;
};

// A whole session under an address-space limit in KiB. A server that could
// not start for want of memory must say so on its standard error and end
// with 1; one that started must end with 0 after its greeting.
struct LimitedSession {
    // The limit cannot be set here: the test is skipped.
    bool unsettable = false;
    bool started = false;
    // What followed the greeting, and the standard error.
    std::string answers;
    std::string errors;
};

LimitedSession runUnderLimit(unsigned long limit, const std::string& session) {
    const LimitScript script(limit, false);
    const ServerRun run = runServer(script.path.c_str(), session, ServerErrors::Captured);
    LimitedSession result;
    result.errors = run.errors;
    if (run.status == 99) {
        result.unsettable = true;
    } else if (run.output.empty()) {
        EXPECT_EQ(run.errors, "tessel-server: cannot start: out of memory\n");
        EXPECT_EQ(run.status, 1);
    } else {
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.output.substr(0, 5), "ok\n.\n");
        result.started = true;
        result.answers = run.output.substr(5);
    }
    return result;
}

// A server, under an address-space limit in KiB where limits work (0: none)
// and a stack limit in KiB (0: the test's own), with its standard error
// joined to its output.
class LimitedServer {
  public:
    explicit LimitedServer(unsigned long limit, bool soft = false, unsigned long stack = 0)
        : script(limit, true, soft, stack) {
        server = std::make_unique<ServerProcess>(script.path.c_str());
        greeting = server->read(5);
    }
    ~LimitedServer() { server.reset(); }
    LimitedServer(const LimitedServer&) = delete;
    LimitedServer& operator=(const LimitedServer&) = delete;

    // The answer to a request: everything written before the answer to a
    // "version" sent after it.
    std::string ask(const std::string& request) {
        server->write(request + "version\n");
        const std::string end = " -- server...\n";
        std::string text;
        while (text.size() < end.size() ||
               text.compare(text.size() - end.size(), end.size(), end)) {
            const std::string more = server->read(1);
            if (more.empty()) return text + "<ended>";
            text += more;
        }
        return text.substr(0, text.rfind("ok\nTESSEL version "));
    }

    // The size of the server's stack in KiB: all of the room it grew to.
    long stackKiB() const {
        std::ifstream status("/proc/" + std::to_string(server->pid()) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmStk:", 0) == 0) return std::stol(line.substr(6));
        }
        return -1;
    }

    // Lifts a soft address-space limit up to the hard one.
    bool raiseLimit() {
        rlimit limit{};
        if (prlimit(server->pid(), RLIMIT_AS, nullptr, &limit) != 0) return false;
        limit.rlim_cur = limit.rlim_max;
        return prlimit(server->pid(), RLIMIT_AS, &limit, nullptr) == 0;
    }

    // Loads a small model and checks it: what a session that goes on can do.
    void expectAlive() {
        EXPECT_EQ(ask(load(model("clock x;", "x &gt; 1"))).substr(0, 9), "ok\n.\n1\n.\n");
        EXPECT_EQ(ask(query("E<> T.b")), kHolds);
        EXPECT_EQ(ask(query("A[] not deadlock")), kFails);
    }

    std::string greeting;

  private:
    LimitScript script;
    std::unique_ptr<ServerProcess> server;
};

std::string clocks(int count) {
    std::string text = "clock c0";
    for (int k = 1; k < count; ++k) text += ", c" + std::to_string(k);
    return text + ";";
}

// Clock difference diagrams hold the pairs of 1447 clocks (with the
// reference clock, 1448). A model with more loads, simulates and answers
// queries without deadlock; what needs a diagram (the deadlocks of a
// simulation step, deadlock, liveness and leads-to queries) is refused before
// anything is written.
TEST(ServerLimits, ClocksBeyondTheDiagramPackage) {
    const std::string refused = errorAnswer(
        "Too many clocks for deadlock and liveness checking: the model has 1448, at most 1447 "
        "are supported");
    struct Case {
        int clocks;
        bool fits;
    };
    for (const Case& k : {Case{1447, true}, Case{1448, false}}) {
        SCOPED_TRACE(k.clocks);
        LimitedServer server(kTwoGiB);
        EXPECT_EQ(server.greeting, "ok\n.\n");
        const std::string loaded = server.ask(load(model(clocks(k.clocks), "")));
        EXPECT_EQ(loaded.substr(0, 9), "ok\n.\n1\n.\n");
        // The last clock's name ends the clock line; the process lines follow.
        const std::string last =
            std::string("c").append(std::to_string(k.clocks - 1)).append(" .\nT\nT\n.\n.\n");
        EXPECT_EQ(loaded.substr(loaded.size() - last.size()), last);
        EXPECT_EQ(server.ask("getInitialState\n").substr(0, 5), "ok\n0\n");
        const std::string transitions = server.ask(kStateInA);
        if (k.fits) {
            EXPECT_EQ(transitions.substr(0, 3), "ok\n");
            EXPECT_EQ(transitions.find("error"), std::string::npos);
        } else {
            EXPECT_EQ(transitions, refused);
        }
        EXPECT_EQ(server.ask(query("E<> T.b")), kHolds);
        EXPECT_EQ(server.ask(query("A[] not deadlock")), k.fits ? kFails : refused);
        EXPECT_EQ(server.ask(query("E<> deadlock")), k.fits ? kHolds : refused);
        EXPECT_EQ(server.ask(query("E[] T.a")), k.fits ? kHolds : refused);
        EXPECT_EQ(server.ask(query("T.a --> T.b")), k.fits ? kFails : refused);
        server.expectAlive();
    }
}

// x - y > v, with v always 2 or 5, answers the same whatever range v is
// declared with; the clocks are freed in b, where nothing reads them. A
// bound beyond what clocks may be compared with is an evaluation error.
TEST(ServerLimits, DifferenceConstraintsOverWideBoundRanges) {
    // In a (x <= 5) y may be reset whenever it reached 1, so x - y reaches 5
    // but never more. Every reset costs a time unit, so no run stays in a for
    // ever unless it can be stuck there: at x = 5 with y < 1, which only a
    // bound of 5 or more leaves without a way out.
    const std::string loop =
        "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">y &gt;= 1</label>"
        "<label kind=\"assignment\">y = 0</label></transition>";
    struct Case {
        std::string declaration;
        std::string bound;
        std::vector<std::string> answers;  // E<> T.b, A[] not deadlock, E[] T.a, A<> T.b
    };
    const std::vector<std::string> reachable = {kHolds, kFails, kFails, kHolds};
    const std::vector<std::string> unreachable = {kFails, kFails, kHolds, kFails};
    const Case cases[] = {
        {"int[-3,3] v = 2;", "v", reachable},
        {"int[-300000,300000] v = 2;", "v", reachable},
        {"int[0,100000000] v = 2;", "v", reachable},
        {"int[-3,6] v = 5;", "v", unreachable},
        {"int[-100000000,100000000] v = 5;", "v", unreachable},
        {"", "(1073741823 ^ 6)", std::vector<std::string>(4, kCannotEvaluate)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.declaration + " " + k.bound);
        LimitedServer server(kTwoGiB);
        const std::string document =
            model("clock x, y; " + k.declaration, "x - y &gt; " + k.bound, "x &lt;= 5", loop);
        EXPECT_EQ(server.ask(load(document)).substr(0, 6), "ok\n.\n1");
        EXPECT_EQ(server.ask(query("E<> T.b")), k.answers[0]);
        EXPECT_EQ(server.ask(query("A[] not deadlock")), k.answers[1]);
        EXPECT_EQ(server.ask(query("E[] T.a")), k.answers[2]);
        EXPECT_EQ(server.ask(query("A<> T.b")), k.answers[3]);
        server.expectAlive();
    }
}

// Liveness over disjunctions of many equal or overlapping conjunctions, on
// a model of one location where time passes for ever.
TEST(ServerLimits, LivenessOverWideDisjunctions) {
    struct Case {
        std::string formula;
        std::string answer;
    };
    const Case cases[] = {
        {"A<> forall (q : int[1,1]) (q > 6 && x <= 3)", kFails},
        {"A<> forall (q : int[1,3]) (q > 6 && x <= 3)", kFails},
        {"A<> forall (q : int[1,6]) (q > 6 && x <= 3)", kFails},
        {"A<> forall (q : int[1,500]) (q > 6 && x <= 3)", kFails},
        {"E[] exists (q : int[1,40]) (x > q || x <= q)", kHolds},
        {"E[] exists (q : int[1,40]) x > q", kFails},
        {"A<> exists (q : int[1,40]) x > q", kHolds},
    };
    const std::string oneLocation =
        "<nta><declaration>clock x;</declaration><template><name>T</name>"
        "<location id=\"a\"><name>a</name></location><init ref=\"a\"/></template>"
        "<system>system T;</system></nta>";
    LimitedServer server(kTwoGiB);
    EXPECT_EQ(server.ask(load(oneLocation)).substr(0, 6), "ok\n.\n1");
    for (const Case& k : cases) EXPECT_EQ(server.ask(query(k.formula)), k.answer) << k.formula;
    server.expectAlive();
}

// Under an address-space limit, a search that runs out of memory is
// answered, what it held is released, and the same model (also with a
// bit-state table or diagrams, which need fresh memory) and a small one are
// checked afterwards. Each state of the model holds 1000 integers.
TEST(ServerLimits, OutOfMemoryLeavesTheSessionUsable) {
    if (!kLimitsWork) GTEST_SKIP() << "address-space limits do not work with AddressSanitizer";
    const std::string counter =
        model("clock x; int[0,1000000] arr[1000]; int[0,1000000] n;", "n &lt; 0", "x &lt;= 0",
              "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"assignment\">"
              "arr[n % 1000] = n, n = (n + 1) % 1000000</label></transition>");
    std::string initialState = "getTransitions\n0\n.\n.\n";
    for (int k = 0; k < 1001; ++k) initialState += "0\n";
    initialState += ".\n";
    const std::string options = "setOptions\nrepresentation 2\n.\n";
    struct Case {
        std::string request;
        std::string answer;  // a prefix of the answer
    };
    const Case cases[] = {
        {query("E<> n == 2000"), kHolds},
        {query("E<> n == 999999"), kOutOfMemory},
        {query("E<> n == 3"), kHolds},
        {query("E[] n < 999999"), kOutOfMemory},
        {initialState, "ok\n"},
        {query("A<> n == 999999"), kOutOfMemory},
        {query("n == 0 --> n == 999999"), kOutOfMemory},
        {options + query("E<> n == 3"), "ok\n.\n" + kHolds},
    };
    LimitedServer server(524288);
    EXPECT_EQ(server.ask(load(counter)).substr(0, 6), "ok\n.\n1");
    for (const Case& k : cases) {
        EXPECT_EQ(server.ask(k.request).substr(0, k.answer.size()), k.answer) << k.request;
    }
    server.expectAlive();
}

// A small model and its deadlock and liveness checks need little address
// space; the diagram package reserves it as it grows.
TEST(ServerLimits, SmallModelsUnderAddressSpaceLimits) {
    if (!kLimitsWork) GTEST_SKIP() << "address-space limits do not work with AddressSanitizer";
    for (unsigned long limit : {262144ul, 1048576ul, kTwoGiB}) {
        SCOPED_TRACE(limit);
        LimitedServer server(limit);
        EXPECT_EQ(server.greeting, "ok\n.\n");
        server.expectAlive();
        EXPECT_EQ(server.ask(kStateInA).substr(0, 3), "ok\n");
        EXPECT_EQ(server.ask(query("E[] T.a")), kHolds);
    }
}

// `templates` templates T0, T1, ..., each with a clock of its own and a
// cycle of eight locations, whose edges all count up one of sixteen shared
// variables: a model whose set-up takes much of the memory it needs.
std::string manyTemplates(int templates) {
    std::string text = "<nta><declaration>int v[16];</declaration>";
    std::string system = "system ";
    for (int t = 0; t < templates; ++t) {
        const std::string name = "T" + std::to_string(t);
        const std::string counter = "v[" + std::to_string(t % 16) + "]";
        text += "<template><name>" + name + "</name><declaration>clock x;</declaration>";
        for (int l = 0; l < 8; ++l) {
            text += "<location id='" + name + "l" + std::to_string(l) + "'><name>L" +
                    std::to_string(l) +
                    "</name><label kind='invariant'>x &lt;= " + std::to_string(l + 1) +
                    "</label></location>";
        }
        text += "<init ref='" + name + "l0'/>";
        for (int l = 0; l < 8; ++l) {
            text += "<transition><source ref='" + name + "l" + std::to_string(l) +
                    "'/><target ref='" + name + "l" + std::to_string((l + 1) % 8) +
                    "'/><label kind='guard'>x &gt;= " + std::to_string(l) + " &amp;&amp; " +
                    counter + " &lt; 3</label><label kind='assignment'>x = 0, " + counter +
                    "++</label></transition>";
        }
        text += "</template>";
        system += (t == 0 ? "" : ", ") + name;
    }
    return text + "<system>" + system + ";</system></nta>";
}

// The release server under address-space limits from below what it needs to
// start to more than a large model needs, loading such a model twice: it
// either says on its standard error that it cannot start and ends with a
// failure status, or answers every load, with the out-of-memory answer
// alone or the model's names, and the request after them. It never ends by
// a signal. (Under a limit smaller than its program the system itself
// refuses to start it: the limits begin above that.)
TEST(ServerLimits, LoadsUnderAddressSpaceLimitsAreAlwaysAnswered) {
    if (!kLimitsWork) GTEST_SKIP() << "address-space limits do not work with AddressSanitizer";
    for (const int templates : {60, 300}) {
        SCOPED_TRACE(templates);
        const std::string session =
            load(manyTemplates(templates)) + load(manyTemplates(templates)) + query("E<> T1.L0");
        const ServerRun free = runServer(kServer, session, ServerErrors::Captured);
        ASSERT_EQ(free.status, 0);
        const std::string loaded =
            free.output.substr(5, (free.output.size() - 5 - kHolds.size()) / 2);
        ASSERT_EQ(free.output, "ok\n.\n" + loaded + loaded + kHolds);
        ASSERT_EQ(loaded.substr(0, 7), "ok\n.\n1\n");
        int started = 0;
        int refused = 0;
        int answered = 0;
        for (const unsigned long mebibytes : {8, 12, 16, 24, 32, 48, 64}) {
            const unsigned long limit = mebibytes * 1024;
            SCOPED_TRACE(limit);
            const LimitedSession run = runUnderLimit(limit, session);
            if (run.unsettable) GTEST_SKIP() << "the address-space limit cannot be set";
            if (!run.started) continue;
            ++started;
            std::string rest = run.answers;
            for (int k = 0; k < 2; ++k) {
                if (rest.rfind(loaded, 0) == 0) {
                    ++answered;
                    rest.erase(0, loaded.size());
                } else {
                    ASSERT_EQ(rest.substr(0, kOutOfMemory.size()), kOutOfMemory) << "load " << k;
                    ++refused;
                    rest.erase(0, kOutOfMemory.size());
                }
            }
            // The query is on the model that loaded last, or on none.
            if (rest != kHolds && rest != kOutOfMemory) {
                EXPECT_EQ(rest, errorAnswer("No system received"));
            }
        }
        // The limits reach from where the model does not fit to where both
        // loads do.
        EXPECT_GT(started, 0);
        EXPECT_GT(refused, 0);
        EXPECT_GT(answered, 0);
    }
}

// Under address-space limits from where the checker and the diagram
// package of a model with a difference constraint do not fit to where they
// do, blocks that their commands refuse: state texts with a word where a
// number goes, a query block of commands after a "." line. Each command is
// answered alone, with its own answer or the out-of-memory one (or, once a
// load did not fit, "No system received"): its block is dropped whole
// either way, and the version asked for after it is answered.
TEST(ServerLimits, BlocksOfCommandsThatDoNotFitAreDroppedWhole) {
    if (!kLimitsWork) GTEST_SKIP() << "address-space limits do not work with AddressSanitizer";
    const std::string version = runServer(kServer, "version\n").output.substr(5);
    ASSERT_EQ(version.rfind("ok\nTESSEL version ", 0), 0u);
    const std::string requests[] = {
        load(model("clock x, y; int v = 2;", "x - y &lt;= v")),
        "getTransitions\nx\n.\n",
        "getTransitions\n0\n.\nversion\n0\n6\n.\n.\n2\n.\n",
        query(".\nversion"),
    };
    std::string session;
    for (const std::string& request : requests) session += request + "version\n";
    const ServerRun free = runServer(kServer, session, ServerErrors::Captured);
    ASSERT_EQ(free.status, 0);
    const std::string loaded = free.output.substr(5, free.output.find(version) - 5);
    ASSERT_EQ(loaded.substr(0, 7), "ok\n.\n1\n");
    const std::string answers[] = {
        loaded,
        errorAnswer("Bad integer value"),
        errorAnswer("Bad integer value"),
        errorAnswer("syntax error, unexpected '.', expecting $end"),
    };
    std::string expected = "ok\n.\n";
    for (const std::string& answer : answers) expected += answer + version;
    ASSERT_EQ(free.output, expected);
    int refusedStates = 0;
    int answeredStates = 0;
    for (unsigned long mebibytes = 8; mebibytes <= 28; ++mebibytes) {
        const unsigned long limit = mebibytes * 1024;
        SCOPED_TRACE(limit);
        const LimitedSession run = runUnderLimit(limit, session);
        if (run.unsettable) GTEST_SKIP() << "the address-space limit cannot be set";
        if (!run.started) continue;
        std::string rest = run.answers;
        bool modelLoaded = false;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(requests[k]);
            std::string answer = rest.substr(0, rest.find(version));
            if (k > 0 && !modelLoaded) {
                EXPECT_EQ(answer, errorAnswer("No system received"));
            } else if (answer != answers[k]) {
                EXPECT_EQ(answer, kOutOfMemory);
            } else if (k == 0) {
                modelLoaded = true;
            }
            if (k == 1 || k == 2) ++(answer == kOutOfMemory ? refusedStates : answeredStates);
            ASSERT_EQ(rest.substr(answer.size(), version.size()), version);
            rest.erase(0, answer.size() + version.size());
        }
        EXPECT_EQ(rest, "");
    }
    // The limits reach from where the states' commands do not fit to where
    // they do.
    EXPECT_GT(refusedStates, 0);
    EXPECT_GT(answeredStates, 0);
}

// P1 goes from s to t while x - y <= v, and back while cnt < 6, counting
// the rounds in cnt and adding twice their number to v.
const std::string kCountingRounds =
    "<nta><declaration>int v = 1; int cnt;</declaration><template><name>P</name>"
    "<declaration>clock x; clock y;</declaration><location id=\"s\"><name>s</name></location>"
    "<location id=\"t\"><name>t</name></location><init ref=\"s\"/><transition>"
    "<source ref=\"s\"/><target ref=\"t\"/><label kind=\"guard\">x - y &lt;= v</label>"
    "<label kind=\"assignment\">v = v + cnt * 2, y = 0</label></transition><transition>"
    "<source ref=\"t\"/><target ref=\"s\"/><label kind=\"guard\">cnt &lt; 6</label>"
    "<label kind=\"assignment\">cnt = cnt + 1, x = 0</label></transition></template>"
    "<system>P1 = P(); system P1;</system></nta>";

const std::string kFormulaTooLarge =
    errorAnswer("State formula has more than 2000 connectives and clock comparisons");

// Queries of 2000 and 3000 such disjuncts, beyond the formula's limit, under
// address-space limits from 8 to 16 MiB: each is refused, with the formula's
// error or, where memory ran out first, the out-of-memory answer, and the
// version asked for after it is answered. Such a query was compiled before its
// size was checked, by a call per disjunct: where the heap had taken the
// address space the stack could not grow, and the server ended by a signal.
// (The whole range in steps of 64 KiB gives these answers too.)
TEST(ServerLimits, LongQueriesUnderAddressSpaceLimitsAreRefused) {
    if (!kLimitsWork) GTEST_SKIP() << "address-space limits do not work with AddressSanitizer";
    const std::string version = runServer(kServer, "version\n").output.substr(5);
    const std::string session = load(kCountingRounds) + "version\n" +
                                query(disjunctionOfDifferences(2000)) + "version\n" +
                                query(disjunctionOfDifferences(3000)) + "version\n";
    const ServerRun free = runServer(kServer, session, ServerErrors::Captured);
    const std::string loaded = free.output.substr(5, free.output.find(version) - 5);
    ASSERT_EQ(loaded.substr(0, 7), "ok\n.\n1\n");
    ASSERT_EQ(free.output,
              "ok\n.\n" + loaded + version + kFormulaTooLarge + version + kFormulaTooLarge + version);
    int refused = 0;
    for (unsigned long limit = 8192; limit <= 16384; limit += 256) {
        SCOPED_TRACE(limit);
        const LimitScript script(limit, false);
        const ServerRun run = runServer(script.path.c_str(), session, ServerErrors::Captured);
        if (run.status == 99) GTEST_SKIP() << "the address-space limit cannot be set";
        ASSERT_EQ(run.status, 0) << run.errors;
        std::string rest = run.output;
        ASSERT_EQ(rest.substr(0, 5 + loaded.size() + version.size()), "ok\n.\n" + loaded + version);
        rest.erase(0, 5 + loaded.size() + version.size());
        for (int k = 0; k < 2; ++k) {
            const std::string answer = rest.substr(0, rest.find(version));
            if (answer == kFormulaTooLarge) {
                ++refused;
            } else {
                EXPECT_EQ(answer, kOutOfMemory) << "query " << k;
            }
            ASSERT_EQ(rest.substr(answer.size(), version.size()), version) << "query " << k;
            rest.erase(0, answer.size() + version.size());
        }
        EXPECT_EQ(rest, "");
    }
    EXPECT_GT(refused, 0);
}

// `levels` types T1, T2, ..., each a record of a one-element array of the
// one before, and a variable v of the last.
std::string recordsOfArrays(int levels) {
    std::string text = "typedef int[0,9] T0;";
    for (int k = 0; k < levels; ++k) {
        text += " typedef struct { T" + std::to_string(k) + " a[1]; } T" + std::to_string(k + 1) +
                ";";
    }
    return text + " T" + std::to_string(levels) + " v;";
}

// The integer of recordsOfArrays(levels)'s v, read inside `calls` calls of
// an f that returns its argument: each call nests the text one level deeper.
std::string deepRead(int levels, int calls) {
    std::string text = "v";
    for (int k = 0; k < levels; ++k) text += ".a[0]";
    for (int k = 0; k < calls; ++k) text = "f(" + text + ")";
    return text;
}

// `count` copies of `term` joined by `op`, each with its number for "#".
std::string joined(int count, const std::string& term, const std::string& op) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        std::string copy = term;
        copy.replace(copy.find('#'), 1, std::to_string(k));
        text += (k > 0 ? " " + op + " " : "") + copy;
    }
    return text;
}

// `count` clocks, and every pair of them tested by a guard of its own on an
// edge from a to a: a clock difference diagram of the guards goes a call
// deeper for each pair.
std::string everyClockPair(int count) {
    std::string text = "<nta><declaration>clock " + joined(count, "c#", ",") +
                       ";</declaration><template><name>T</name><location id=\"a\"/>"
                       "<init ref=\"a\"/>";
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            text += "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">c" +
                    std::to_string(i) + " - c" + std::to_string(j) + " &gt; 1</label></transition>";
        }
    }
    return text + "</template><system>system T;</system></nta>";
}

// The deepest calls of commands at the limits of what the server reads (the
// formula's size, the nesting of types and of a text), and a diagram whose
// paths test 4950 clock pairs: commands run on the stack the server took at
// start, which is all it can count on once the heap holds the address
// space, and the process's own stack never grows. Each is answered; the
// diagram, deeper than that room holds, as out of memory.
TEST(ServerLimits, CommandsKeepToTheStackTakenAtStart) {
    if (!kLimitsWork) GTEST_SKIP() << "the sanitizers' stack holds the diagram";
    LimitedServer server(0);
    const long stack = server.stackKiB();
    ASSERT_GT(stack, 0);
    const std::string loaded = "ok\n.\n1\n";
    const std::string typed = recordsOfArrays(332) + " int f(int p) { return p; } int w;";
    struct Case {
        std::string request;
        std::string answer;  // a prefix of the answer
    };
    const Case cases[] = {
        {load(kCountingRounds), loaded},
        {query(disjunctionOfDifferences(3000)), kFormulaTooLarge},
        {query(disjunctionOfDifferences(666)), kHolds},
        {load(model("clock x, y; int w;", "")), loaded},
        {query("E<> " + joined(1000, "x > #", "||")), kHolds},
        {query("A[] " + joined(1000, "x >= #", "||")), kHolds},
        {query("E[] " + joined(1000, "x - y >= #", "||")), kHolds},
        {query("w == 0 --> " + joined(1000, "x > #", "||")), kHolds},
        {query("E<> " + joined(600, "!(x < #)", "&&")), kHolds},
        {load(model(typed, "", "", "")), loaded},
        {query("E<> w == " + deepRead(332, 60)), kHolds},
        {load(everyClockPair(100)), loaded},
        {kStateInA, kOutOfMemory},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.request.substr(0, 80));
        EXPECT_EQ(server.ask(k.request).substr(0, k.answer.size()), k.answer);
        EXPECT_EQ(server.stackKiB(), stack);
    }
    server.expectAlive();
    EXPECT_EQ(server.stackKiB(), stack);
}

// `levels` types T1, T2, ..., each a record of the one before, and a
// variable v of the last.
std::string nestedRecords(int levels) {
    std::string text = "typedef int[0,9] T0;";
    for (int k = 0; k < levels; ++k) {
        text += " typedef struct { T" + std::to_string(k) + " a; } T" + std::to_string(k + 1) + ";";
    }
    return text + " T" + std::to_string(levels) + " v;";
}

// Sessions whose calls go deepest, each at a limit of the input: types
// nested to their limit (a chain of 498 records, and of 499, one beyond),
// read inside calls nested as deep as the parser allows; a chain of
// functions each calling the one before, a formula negated about as often
// as the parser allows and one of 2,000 parts; a diagram deeper than the
// smaller stacks. Under stack limits from 64 KiB each is answered as under the
// test's own: the server runs its commands on a stack it maps at start,
// whatever the limit. (Where its stack was the process's own, types nested
// to their limit ended it by a signal at 256 KiB and below.)
TEST(ServerLimits, SmallStackLimitsAnswerAsTheUsualOne) {
    const std::string loaded = "ok\n.\n1\n";
    std::string read = "v";
    for (int k = 0; k < 498; ++k) read += ".a";
    const std::string beyond = nestedRecords(499);
    // The type is refused where it is written for v.
    const std::size_t at = beyond.rfind(" T499 ") + 2;
    std::string chain = "int f0() { return 1; }";
    for (int k = 1; k < 1500; ++k) {
        chain += " int f" + std::to_string(k) + "() { return f" + std::to_string(k - 1) + "(); }";
    }
    std::string negated = "(x > 3)";
    for (int k = 0; k < 190; ++k) negated = "not " + negated;
    struct Request {
        std::string text;
        std::string answer;  // a prefix of the answer under the test's own limit
    };
    const std::vector<Request> sessions[] = {
        {{load(model(nestedRecords(498) + " int w;", read + " == 0")), loaded},
         {query("E<> T.b && " + read + " == 0"), kHolds}},
        {{load(model(beyond, "")),
          "ok\nerror\n/nta/declaration.\n1 " + std::to_string(at) + " 1 " +
              std::to_string(at + 4) + "\nType is nested more than 1000 levels deep.\n"}},
        {{load(model(recordsOfArrays(332) + " int f(int p) { return p; } int w;", "")), loaded},
         {query("E<> w == " + deepRead(332, 60)), kHolds}},
        {{load(model("clock x, y; int w; " + chain, "f1499() == 1")), loaded},
         {query("E<> " + negated), kHolds},
         {query("w == 0 --> " + joined(1000, "x > #", "||")), kHolds}},
        {{load(everyClockPair(30)), loaded}, {kStateInA, "ok\n"}},
    };
    for (const std::vector<Request>& session : sessions) {
        SCOPED_TRACE(session.front().text.substr(0, 80));
        std::vector<std::string> usual;
        for (const unsigned long stack : {0, 64, 128, 256}) {
            SCOPED_TRACE(stack);
            LimitedServer server(0, false, stack);
            EXPECT_EQ(server.greeting, "ok\n.\n");
            for (std::size_t k = 0; k < session.size(); ++k) {
                const std::string answer = server.ask(session[k].text);
                if (stack == 0) {
                    EXPECT_EQ(answer.substr(0, session[k].answer.size()), session[k].answer);
                    usual.push_back(answer);
                } else {
                    // The diagram's answer is long: only its start is shown.
                    EXPECT_TRUE(answer == usual[k]) << answer.substr(0, 300);
                }
            }
            server.expectAlive();
        }
    }
}

// A model declared in `encoding`, with a word of Hebrew in a comment.
std::string inEncoding(const std::string& encoding) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding +
           "\"?>\n<nta><declaration>// \xf9\xec\xe5\xed\nint v;</declaration><template><name>P"
           "</name><location id=\"a\"/><init ref=\"a\"/></template><system>system P;</system>"
           "</nta>";
}

// Only the Unicode library converts this encoding; the release server maps
// the library's data (30 MiB) the first time a document needs it.
const std::string kUnicodeOnly = inEncoding("ISO-8859-8-I");
const std::string kNoConverter = inEncoding("ISO-8859-99");
// The model in Shift_JIS, whose characters in its comment write "[" and "\"
// as their second bytes: the C library converts it.
const std::string kCLibraryEncoding =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<nta><declaration>// \x83[\x83\\\x95\\\n"
    "int v;</declaration><template><name>P</name><location id=\"a\"/><init ref=\"a\"/>"
    "</template><system>system P;</system></nta>";
const std::string kUnsupported = errorAnswer("Unsupported encoding in XML document at line 1");

// A document whose encoding needs the Unicode library, under address-space
// limits from below what the server needs to start to more than the
// library's data takes: every load is answered, with the out-of-memory
// answer alone or the model, and nothing is written on standard error; a
// document in an encoding that has no converter keeps its answer wherever
// its converter could be looked for.
TEST(ServerLimits, LoadsInAnEncodingOfTheUnicodeLibraryAreAlwaysAnswered) {
    if (!kLimitsWork) GTEST_SKIP() << "address-space limits do not work with AddressSanitizer";
    const ServerRun alone = runServer(kServer, load(kUnicodeOnly), ServerErrors::Captured);
    ASSERT_EQ(alone.status, 0);
    ASSERT_EQ(alone.errors, "");
    const std::string loaded = alone.output.substr(5);
    ASSERT_EQ(loaded.substr(0, 7), "ok\n.\n1\n");
    const std::string session =
        load(kUnicodeOnly) + load(kNoConverter) + load(kUnicodeOnly) + query("E<> v == 0");
    const ServerRun free = runServer(kServer, session, ServerErrors::Captured);
    ASSERT_EQ(free.output, "ok\n.\n" + loaded + kUnsupported + loaded + kHolds);
    int refused = 0;
    int answered = 0;
    for (const unsigned long mebibytes : {8, 12, 16, 24, 32, 36, 40, 48, 64, 96}) {
        const unsigned long limit = mebibytes * 1024;
        SCOPED_TRACE(limit);
        const LimitedSession run = runUnderLimit(limit, session);
        if (run.unsettable) GTEST_SKIP() << "the address-space limit cannot be set";
        if (!run.started) continue;
        EXPECT_EQ(run.errors, "");
        std::string rest = run.answers;
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            const std::string& expected = k == 1 ? kUnsupported : loaded;
            if (rest.rfind(expected, 0) == 0) {
                if (k != 1) ++answered;
                any = any || k != 1;
                rest.erase(0, expected.size());
            } else {
                ASSERT_EQ(rest.substr(0, kOutOfMemory.size()), kOutOfMemory) << "load " << k;
                if (k != 1) ++refused;
                rest.erase(0, kOutOfMemory.size());
            }
        }
        if (rest != kOutOfMemory) {
            EXPECT_EQ(rest, any ? kHolds : errorAnswer("No system received"));
        }
    }
    EXPECT_GT(answered, 0);
    if (TESSEL_SERVER_MAPS_UNICODE_DATA) {
        EXPECT_GT(refused, 0);
    }
}

// A model declared in `encoding`, with `bytes` in a comment.
std::string withComment(const std::string& encoding, const std::string& bytes) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<nta><!-- " + bytes +
           " --><declaration>int v;</declaration><template><name>P</name><location id=\"a\"/>"
           "<init ref=\"a\"/></template><system>system P;</system></nta>";
}

// Documents whose answer once depended on the memory left: bytes that are
// no character of their encoding (the C library's converter stops at them,
// the Unicode library's replaced them, and was taken where the C library's
// could not be loaded), encodings only the C library converts (answered as
// unsupported where its converter could not be loaded), encodings only the
// Unicode library converts. Under address-space limits from below what the
// server needs to start to beyond its Unicode data, a document gets the
// answer it gets with ample memory or the out-of-memory answer, and the
// request after it is served.
TEST(ServerLimits, DocumentsAnswerAsWithAmpleMemoryOrRunOutOfIt) {
    if (!kLimitsWork) GTEST_SKIP() << "address-space limits do not work with AddressSanitizer";
    const std::string version = runServer(kServer, "version\n").output.substr(5);
    const std::string documents[] = {
        withComment("UTF-7", "+AOk- \x80"),
        kUnicodeOnly,
        withComment("Shift_JIS", "\x83[ \x81\x20"),
        withComment("JOHAB", encodedIn("JOHAB", "한국어")),
        withComment("SCSU", "\xe9 \x0c"),
        withComment("CESU-8", "\xc3\xa9 \xf0\x9f\x98\x80"),
        withComment("ISO-8859-8-I", "\xf9 \xbf"),
        withComment("IBM037", "x"),
    };
    std::string session;
    for (const std::string& document : documents) session += load(document) + "version\n";
    const auto answersOf = [&version](std::string output) {
        std::vector<std::string> answers;
        for (std::size_t end; (end = output.find(version)) != std::string::npos;) {
            answers.push_back(output.substr(0, end));
            output.erase(0, end + version.size());
        }
        answers.push_back(output);
        return answers;
    };
    const ServerRun free = runServer(kServer, session, ServerErrors::Captured);
    ASSERT_EQ(free.output.substr(0, 5), "ok\n.\n");
    const std::vector<std::string> ample = answersOf(free.output.substr(5));
    const std::string invalid = errorAnswer("Unexpected end of XML document");
    const std::string unsupported = errorAnswer("Unsupported encoding in XML document at line 1");
    ASSERT_EQ(ample, (std::vector<std::string>{invalid, ample[1], invalid, ample[3], invalid,
                                               invalid, invalid, unsupported, ""}));
    ASSERT_EQ(ample[1].substr(0, 7), "ok\n.\n1\n");
    ASSERT_EQ(ample[3], ample[1]);
    int refused = 0;
    int answered = 0;
    for (unsigned long limit = 6144; limit <= 49152;
         limit += limit < 12288 || (limit >= 34816 && limit < 45056) ? 256 : 1024) {
        SCOPED_TRACE(limit);
        const LimitedSession run = runUnderLimit(limit, session);
        if (run.unsettable) GTEST_SKIP() << "the address-space limit cannot be set";
        if (!run.started) continue;
        const std::vector<std::string> got = answersOf(run.answers);
        ASSERT_EQ(got.size(), ample.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            if (got[k] == ample[k]) {
                ++answered;
            } else {
                EXPECT_EQ(got[k], kOutOfMemory) << "document " << k;
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(answered, 0);
}

// A server whose first document in such an encoding did not get the
// Unicode library's data for want of address space maps it for the next
// one once there is room: nothing of the failure is remembered.
TEST(ServerLimits, TheUnicodeDataIsMappedOnceThereIsRoom) {
    if (!kLimitsWork) GTEST_SKIP() << "address-space limits do not work with AddressSanitizer";
    if (!TESSEL_SERVER_MAPS_UNICODE_DATA) GTEST_SKIP() << "the server links the Unicode data in";
    const ServerRun alone = runServer(kServer, load(kUnicodeOnly), ServerErrors::Captured);
    const std::string loaded = alone.output.substr(5);
    // Room to start and load small models, not for the data.
    LimitedServer server(24 * 1024, true);
    ASSERT_EQ(server.greeting, "ok\n.\n");
    EXPECT_EQ(server.ask(load(kUnicodeOnly)), kOutOfMemory);
    EXPECT_EQ(server.ask(load(kUnicodeOnly)), kOutOfMemory);
    // A document converted by the C library needs none of the data.
    EXPECT_EQ(server.ask(load(kCLibraryEncoding)), loaded);
    // (A deadlock check would not fit: its diagrams reserve 16 MiB.)
    EXPECT_EQ(server.ask(load(model("clock x;", "x &gt; 1"))).substr(0, 9), "ok\n.\n1\n.\n");
    EXPECT_EQ(server.ask(query("E<> T.b")), kHolds);
    ASSERT_TRUE(server.raiseLimit());
    EXPECT_EQ(server.ask(load(kUnicodeOnly)), loaded);
    EXPECT_EQ(server.ask(query("E<> v == 0")), kHolds);
    EXPECT_EQ(server.ask(load(kNoConverter)), kUnsupported);
    server.expectAlive();
}

}  // namespace
