// A session that checks one model again and again stays flat in heap
// memory: each check compiles the model anew and fills a state set in
// which one discrete part holds more zones than a pool-sized block keeps.
// A session of many queries on one model keeps only the model's
// compilation: every query compiles its formula into it, and takes it out
// again once answered, however the query ends.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/classic_models.h"
#include "bench/unbounded_counter_models.h"
#include "bench/whole_search.h"
#include "model/typechecker/parse_and_check.h"
#include "server/build_settings.h"
#include "server/command_loop.h"
#include "server/command_table.h"
#include "server/job.h"
#include "server/model_checker.h"
#include "server/server_state.h"
#include "tests/base/heap_bytes.h"
#include "tests/server/session_text.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/filters/value_exploration.h"
#include "verifier/model/variable_info.h"

namespace {

// One location, two clocks: every round of the loop adds one to y - x, so
// the location keeps one zone for each value up to the constant 6,000, none
// inside another, all of one discrete part.
const char* const kModel =
    "<nta><declaration>clock x, y;</declaration><template><name>T</name>"
    "<location id=\"a\"><name>a</name><label kind=\"invariant\">x &lt;= 1</label></location>"
    "<location id=\"b\"><name>b</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"a\"/>"
    "<label kind=\"guard\">x == 1</label><label kind=\"assignment\">x = 0</label></transition>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/>"
    "<label kind=\"guard\">y == 6000</label></transition>"
    "</template><system>system T;</system></nta>";
// Never holds, so each check stores every state.
const char* const kQuery = "E<> T.b && y < 6000";

std::vector<int64_t> samples;

// A command of the test's session that notes the heap bytes in use.
void sampleHeap(ServerState&, std::istream&, std::ostream&) {
    samples.push_back(heap_test::liveHeapBytes());
}

const Command* withSampling(const char* word, std::size_t length) {
    static const Command sample{"sample", sampleHeap};
    if (std::string_view(word, length) == sample.name) return &sample;
    return lookupCommand(word, length);
}

TEST(RepeatedChecks, HeapStaysFlatWithAPartOfManyZones) {
    {
        WholeSearch search(kModel, CheckerOptions());
        ASSERT_TRUE(search.loaded());
        const SearchCounts counts = search.check(kQuery);
        EXPECT_EQ(counts.expanded, 6003u);
        EXPECT_EQ(counts.stored, 6003);
    }
    constexpr int kChecks = 6;
    std::string session = "newXMLSystem2\n" + std::string(kModel) + "\n.\n";
    std::string checks;
    for (int k = 0; k < kChecks; ++k) {
        session += "modelCheck\n" + std::string(kQuery) + "\n.\nsample\n";
        checks += "ok\nF\n-1 0 \n";
    }
    samples.clear();
    samples.reserve(kChecks);
    ServerState state;
    std::istringstream in(session);
    std::ostringstream out;
    ASSERT_EQ(serveClient(state, in, out, withSampling), 0);
    const std::string answers = out.str();
    ASSERT_GE(answers.size(), checks.size());
    EXPECT_EQ(answers.substr(answers.size() - checks.size()), checks);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(kChecks));
    // The first checks also make what the session keeps for later ones:
    // the model's one compilation, and tables that grow to a search's peak
    // and stay at that size.
    for (int k = 3; k < kChecks; ++k) {
        EXPECT_EQ(samples[k] - samples[2], 0) << "after check " << k + 1;
    }
}

// What the model's compilation holds (code words, the depth estimate and
// stack of its byte code, variable-table slots, call results and call-site
// slots among them) and the heap bytes in use.
struct Footprint {
    uint32_t code = 0;
    uint32_t depth = 0;
    uint32_t stack = 0;
    uint32_t slots = 0;
    int64_t heap = 0;
};

std::vector<Footprint> footprints;

// A command of the test's sessions that notes the footprint, and writes a
// line "#" after the answers before it.
void sampleFootprint(ServerState& state, std::istream&, std::ostream& out) {
    Footprint footprint;
    footprint.heap = heap_test::liveHeapBytes();
    if (state.cachedChecker && state.cachedChecker->getCompiler() != nullptr) {
        const Compiler& compiler = *state.cachedChecker->getCompiler();
        footprint.code = compiler.getProgram()->size();
        footprint.depth = compiler.getProgram()->getDepthEstimate();
        footprint.stack = compiler.getProgram()->getStackCapacity();
        footprint.slots = compiler.getVariableTable()->size();
    }
    footprints.push_back(footprint);
    out << "#\n";
}

const Command* withFootprints(const char* word, std::size_t length) {
    static const Command footprint{"footprint", sampleFootprint};
    if (std::string_view(word, length) == footprint.name) return &footprint;
    return lookupCommand(word, length);
}

std::string loading(const std::string& options, const std::string& model) {
    return (options.empty() ? "" : "setOptions\n" + options + "\n.\n") + "newXMLSystem2\n" + model +
           "\n.\n";
}

// The session's answers, in a buffer that holds them all from the start,
// so that they take no more heap as they come.
class Answers : public std::streambuf {
  public:
    explicit Answers(std::size_t room) { text.reserve(room); }
    const std::string& str() const { return text; }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (text.size() == text.capacity()) return traits_type::eof();
        text.push_back(traits_type::to_char_type(c));
        return c;
    }

  private:
    std::string text;
};

std::vector<std::string> answersOf(const std::string& output) {
    std::vector<std::string> answers;
    std::size_t from = 0;
    for (std::size_t end; (end = output.find("#\n", from)) != std::string::npos; from = end + 2) {
        answers.push_back(output.substr(from, end - from));
    }
    return answers;
}

// Globals read by the queries, a process P that leaves a for b by time 5,
// and in W(id) a process set whose members' functions a query may call
// with the member chosen when the search runs. P's invariant and guard call
// the functions the queries call.
std::string queryModel(int members) {
    return "<nta><declaration>" +
           escaped(
               "int v; clock x; int a[2]; int g() { return 5; } "
               "int add(int p, int q) { return p + q; } "
               "int r(const int &k) { return k + 1; } "
               "int[0," +
               std::to_string(members - 1) + "] n;") +
           "</declaration><template><name>T</name><declaration>int f() { return 1; }"
           "</declaration><location id='a'><name>a</name><label kind='invariant'>" +
           escaped("x <= g()") +
           "</label></location><location id='b'><name>b</name></location><init ref='a'/>"
           "<transition><source ref='a'/><target ref='b'/><label kind='guard'>" +
           escaped("add(g(), r(0)) == 6") +
           "</label></transition></template>"
           "<template><name>W</name><parameter>const int[0," +
           std::to_string(members - 1) +
           "] id</parameter><declaration>int f() { return id; }</declaration>"
           "<location id='c'><name>C</name></location><init ref='c'/></template>"
           "<system>P = T(); system P, W;</system></nta>";
}

struct QueryKind {
    const char* name;
    std::string options;
    std::function<std::string(int)> query;
    // The start of every answer.
    std::string answer;
};

std::string always(const std::string& text, int) {
    return text;
}

// Every kind of query, asked many times in one session: after each, the
// model's compilation holds exactly what it held before the first, and the
// heap holds what it held after the second (the first ones also make what
// later ones reuse: the search, the pools of its lists). Each answer is the
// first one's, trace included.
TEST(RepeatedQueries, LeaveTheModelsCompilationAsTheyFoundIt) {
    using namespace std::placeholders;
    std::string manyClockComparisons = "E<> r(g()) == 6 && (x > 0";
    for (int k = 1; k <= 2000; ++k) manyClockComparisons += " || x > " + std::to_string(k);
    manyClockComparisons += ")";
    const std::vector<QueryKind> kinds = {
        {"data atoms", "", std::bind(always, "E<> P.b && v == 0", _1), "ok\nT\n"},
        {"clock atoms", "", std::bind(always, "E<> P.b && x > 3 && x - x <= 1", _1), "ok\nT\n"},
        {"a call", "", std::bind(always, "E<> g() == 5", _1), "ok\nT\n"},
        {"calls with arguments", "", std::bind(always, "E<> P.f() == 1 && add(g(), 2) == 7", _1),
         "ok\nT\n"},
        {"a value for a reference", "", std::bind(always, "E<> r(v + 1) == 2", _1), "ok\nT\n"},
        {"member calls", "", std::bind(always, "E<> W(n).f() == 0 && W(2).f() == 2", _1),
         "ok\nT\n"},
        {"a new constant each time", "",
         [](int k) {
             return "E<> P.b && x > " + std::to_string(1000 + k) +
                    " && v == " + std::to_string(100000 + k);
         },
         "ok\nF\n"},
        {"quantifiers", "",
         std::bind(always, "A[] forall (i : int[0,9]) W(i).f() == i && x >= 0", _1), "ok\nT\n"},
        {"a trace", "trace 1", std::bind(always, "E<> P.b && add(v, g()) == 5", _1), "ok\nT\n"},
        {"liveness", "trace 1", std::bind(always, "A<> P.b && g() == 5", _1), "ok\nT\n"},
        {"leads-to", "trace 1", std::bind(always, "P.a --> P.b && W(n).f() == 0", _1), "ok\nT\n"},
        {"past the invariant", "", std::bind(always, "E<> P.a && x > g()", _1), "ok\nF\n"},
        {"a trace through the invariant", "trace 1",
         std::bind(always, "E<> P.a && x >= 5 && r(v) == 1", _1), "ok\nT\n"},
        {"deadlock", "", std::bind(always, "E<> deadlock && P.f() == 1", _1), "ok\nT\n"},
        {"an evaluation error", "", std::bind(always, "E<> a[v + r(1)] == 0", _1), "ok\nE\n"},
        {"an unrolling error", "",
         std::bind(always, "E<> r(g()) == 6 && exists (i : int[0,20000000]) x > i + r(i)", _1),
         "error\nUnrolling makes more than 1000000 copies\n"},
        {"a formula too large", "", std::bind(always, manyClockComparisons, _1),
         "error\nState formula has more than 2000 connectives and clock comparisons\n"},
        {"a clock constant out of range", "",
         std::bind(always, "E<> W(n).f() == 0 && x > 300000000", _1),
         "error\nClock constant is out of range\n"},
    };
    constexpr int kQueries = 100;
    for (const QueryKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        std::string session = loading(kind.options, queryModel(12)) + "footprint\n";
        for (int k = 0; k < kQueries; ++k) {
            session += "modelCheck\n" + kind.query(k) + "\n.\nfootprint\n";
        }
        footprints.clear();
        footprints.reserve(kQueries + 1);
        ServerState state;
        std::istringstream in(session);
        Answers buffer(1 << 22);
        std::ostream out(&buffer);
        ASSERT_EQ(serveClient(state, in, out, withFootprints), 0);
        ASSERT_TRUE(out.good());
        const std::vector<std::string> answers = answersOf(buffer.str());
        ASSERT_EQ(answers.size(), static_cast<std::size_t>(kQueries + 1));
        ASSERT_EQ(footprints.size(), answers.size());
        EXPECT_EQ(answers[1].rfind(kind.answer, 0), 0u) << answers[1];
        const Footprint& model = footprints[0];
        EXPECT_GT(model.code, 0u);
        for (int k = 1; k <= kQueries; ++k) {
            const Footprint& after = footprints[static_cast<std::size_t>(k)];
            ASSERT_EQ(answers[static_cast<std::size_t>(k)], answers[1]) << "query " << k;
            ASSERT_EQ(after.code, model.code) << "query " << k;
            ASSERT_EQ(after.depth, model.depth) << "query " << k;
            ASSERT_EQ(after.stack, model.stack) << "query " << k;
            ASSERT_EQ(after.slots, model.slots) << "query " << k;
            if (k > 2) {
                ASSERT_EQ(after.heap, footprints[2].heap) << "query " << k;
            }
        }
    }
}

// A query's compilation that runs out of memory at any one of its
// allocations leaves nothing behind either: the model's compilation and the
// heap are as before it, and the next compilation of the same formula
// succeeds.
TEST(RepeatedQueries, ACompilationOutOfMemoryAnywhereLeavesNothingBehind) {
    auto model = std::make_unique<QAMO::TimedAutomataSystem>();
    ASSERT_EQ(QAMO::loadXMLBuffer(queryModel(4).c_str(), model.get(), true), 0);
    base::Ref<ModelChecker> checker(new ModelChecker(model.get(), CheckerOptions()));
    ASSERT_NE(checker->getSystem(), nullptr);
    const Compiler& compiler = *checker->getCompiler();
    auto footprint = [&compiler] {
        Footprint now;
        now.heap = heap_test::liveHeapBytes();
        now.code = compiler.getProgram()->size();
        now.depth = compiler.getProgram()->getDepthEstimate();
        now.stack = compiler.getProgram()->getStackCapacity();
        now.slots = compiler.getVariableTable()->size();
        return now;
    };
    for (const char* query : {
             "E<> P.b && P.f() == 1 && add(g(), r(v + 2)) == 8 && W(n).f() == 0 && x - x <= n",
             "A[] forall (i : int[0,3]) W(i).f() == i || x > W(n).f() + 2",
             "P.a --> P.b && W(n + 0).f() == r(g())",
         }) {
        SCOPED_TRACE(query);
        base::Ref<PropertyBuilder> builder = checker->createPropertyBuilder();
        builder->parse(query);
        ASSERT_TRUE(model->getErrors().empty());
        ASSERT_EQ(builder->getProperties().size(), 1u);
        base::Ref<Job> job(new Job(checker->getSystem(), builder->getProperties().front()));
        // Once first, for what any compilation leaves in place: the room
        // its buffers grew to.
        { const ModelChecker::CompiledProperty warm(*checker, *job); }
        const Footprint before = footprint();
        int64_t failures = 0;
        for (int64_t k = 1;; ++k) {
            ASSERT_LT(k, 1000000) << "the compilation never ran without failing";
            heap_test::failAllocation(k);
            try {
                const ModelChecker::CompiledProperty formula(*checker, *job);
                heap_test::failAllocation(0);
            } catch (const std::bad_alloc&) {
                heap_test::failAllocation(0);
            }
            const Footprint after = footprint();
            ASSERT_EQ(after.code, before.code) << "allocation " << k;
            ASSERT_EQ(after.depth, before.depth) << "allocation " << k;
            ASSERT_EQ(after.stack, before.stack) << "allocation " << k;
            ASSERT_EQ(after.slots, before.slots) << "allocation " << k;
            ASSERT_EQ(after.heap, before.heap) << "allocation " << k;
            if (!heap_test::allocationFailed()) break;
            ++failures;
        }
        // Every allocation of the compilation failed once.
        EXPECT_GT(failures, 20);
    }
}

// The commands with which a test's session makes the next allocations of
// the command after them fail, at the k-th one from the start of that
// command and at the armedLater-th one after that (0: none): "arm" arms
// the counts that `armed` and `armedLater` hold, "disarm" disarms them and
// notes whether the armed allocation failed and how many allocations were
// asked for after it.
int64_t armed = 0;
int64_t armedLater = 0;
bool armedFailed = false;
int64_t allocationsAfter = 0;

void armFailure(ServerState&, std::istream&, std::ostream&) {
    heap_test::failAllocations(armed, armedLater);
}

void disarmFailure(ServerState&, std::istream&, std::ostream&) {
    allocationsAfter = heap_test::allocationsAfterFailure();
    heap_test::failAllocation(0);
    armedFailed = heap_test::allocationFailed();
}

const Command* withFailures(const char* word, std::size_t length) {
    static const Command arm{"arm", armFailure};
    static const Command disarm{"disarm", disarmFailure};
    if (std::string_view(word, length) == arm.name) return &arm;
    if (std::string_view(word, length) == disarm.name) return &disarm;
    return withFootprints(word, length);
}

const char* const kOutOfMemory =
    "error\nOut of memory. See \n" TESSEL_ISSUE_TRACKER_URL "\nfor more information.\n.\n";

std::string check(const std::string& query) {
    return "modelCheck\n" + query + "\n.\n";
}

// Counts from s to t and back six times; the guard to t compares two clocks
// with a variable bound that the loop raises, so the search splits zones
// along each value the bound takes.
const std::string kDifferenceGuards =
    "<nta><declaration>int v = 1; int cnt;</declaration><template><name>T</name>"
    "<declaration>clock x, y;</declaration>"
    "<location id='s'><name>s</name></location><location id='t'><name>t</name></location>"
    "<init ref='s'/><transition><source ref='s'/><target ref='t'/>"
    "<label kind='guard'>x - y &lt;= v</label>"
    "<label kind='assignment'>v = v + cnt * 2, y = 0</label></transition>"
    "<transition><source ref='t'/><target ref='s'/><label kind='guard'>cnt &lt; 6</label>"
    "<label kind='assignment'>cnt = cnt + 1, x = 0</label></transition>"
    "</template><system>P1 = T(); system P1;</system></nta>";

// S broadcasts go after a time unit, which every R(id) in w takes, adding
// its id to n; from the committed c it then synchronises with all of them
// on b, which adds ten and has the priority over a.
const std::string kPrioritiesAndBroadcast =
    "<nta><declaration>broadcast chan go; chan a, b; chan priority a &lt; b; int n;"
    "</declaration><template><name>S</name><declaration>clock x;</declaration>"
    "<location id='i'><name>i</name><label kind='invariant'>x &lt;= 3</label></location>"
    "<location id='c'><name>c</name><committed/></location>"
    "<location id='d'><name>d</name></location><init ref='i'/>"
    "<transition><source ref='i'/><target ref='c'/><label kind='guard'>x &gt;= 1</label>"
    "<label kind='synchronisation'>go!</label></transition>"
    "<transition><source ref='c'/><target ref='d'/>"
    "<label kind='synchronisation'>a!</label></transition>"
    "<transition><source ref='c'/><target ref='d'/><label kind='synchronisation'>b!</label>"
    "<label kind='assignment'>n = n + 10</label></transition></template>"
    "<template><name>R</name><parameter>const int[0,2] id</parameter>"
    "<location id='w'><name>w</name></location><location id='g'><name>g</name></location>"
    "<init ref='w'/><transition><source ref='w'/><target ref='g'/>"
    "<label kind='synchronisation'>go?</label><label kind='assignment'>n = n + id</label>"
    "</transition><transition><source ref='g'/><target ref='w'/>"
    "<label kind='synchronisation'>a?</label></transition>"
    "<transition><source ref='g'/><target ref='g'/><label kind='synchronisation'>b?</label>"
    "</transition></template><system>system S, R;</system></nta>";

// The model with the progress measure cnt: its searches keep their states
// layer by layer.
std::string withProgress(std::string model) {
    const std::string system = "system P1;";
    return model.replace(model.find(system), system.size(), system + " progress { cnt; }");
}

// The state of queryModel(3) with every process where it starts, every
// variable 0 and x any value.
const char* const kStepFromTheStart =
    "getTransitions\n0\n0\n0\n0\n.\n0\n1\n0\n.\n.\n0\n0\n0\n0\n.\n";

// A state of kDifferenceGuards: P1 in s, the clocks anywhere, v = 1.
const char* const kStepOfDifferenceGuards = "getTransitions\n0\n.\n.\n1\n0\n.\n";

// A model declared in an encoding that only the Unicode library converts,
// with a word of it in a comment: its load allocates in libxml2 and in that
// library too.
const std::string kUnicodeLibraryEncoding =
    "<?xml version='1.0' encoding='ISO-8859-8-I'?>\n<nta><declaration>// \xf9\xec\xe5\xed\n"
    "int v;</declaration><template><name>P</name><location id='a'/><location id='b'/>"
    "<init ref='a'/><transition><source ref='a'/><target ref='b'/>"
    "<label kind='assignment'>v = 2</label></transition></template>"
    "<system>system P;</system></nta>";

// The model of kUnicodeLibraryEncoding in Shift_JIS, whose characters in a
// comment and a location's id write "[" and "\" as their second bytes: its
// load converts it to UTF-8 before libxml2 reads it.
const std::string kConvertedEncoding =
    "<?xml version='1.0' encoding='Shift_JIS'?>\n<nta><declaration>// \x83[\x83\\\x95\\\n"
    "int v;</declaration><template><name>P</name><location id='\x83['/><location id='b'/>"
    "<init ref='\x83['/><transition><source ref='\x83['/><target ref='b'/>"
    "<label kind='assignment'>v = 2</label></transition></template>"
    "<system>system P;</system></nta>";

// Three processes like the one of kUnicodeLibraryEncoding in SCSU, which only
// the Unicode library converts, with a byte that is no SCSU after the model:
// the text before it is a whole document.
const std::string kInvalidSequence = [] {
    std::string text = "<?xml version='1.0' encoding='SCSU'?>\n<nta><declaration>// \xe9\n"
                       "int v;</declaration>";
    for (const char* name : {"P", "Q", "R"}) {
        text += std::string("<template><name>") + name +
                "</name><location id='a'/><location id='b'/><init ref='a'/><transition>"
                "<source ref='a'/><target ref='b'/><label kind='assignment'>v = 2</label>"
                "</transition></template>";
    }
    return text + "<system>system P, Q, R;</system></nta>\x0c";
}();

// v is set to 1000 in a function whose store the analysis of stored values
// cannot bound, and compared with a clock in no guard: a query that does
// so has the values the network gives v explored first.
const std::string kCounterTheQueryReads =
    "<nta><declaration>clock x; int v; void set() { v = v - v + 1000; }</declaration>"
    "<template><name>P</name><location id='a'><name>A</name></location><location id='b'>"
    "<name>B</name></location><init ref='a'/><transition><source ref='a'/><target ref='b'/>"
    "<label kind='assignment'>set()</label></transition></template>"
    "<system>system P;</system></nta>";

// A request that may run out of memory, on a server that `setup` brought to
// where the request is sent, and the commands sent after it.
struct FailingRequest {
    const char* name;
    std::string setup;
    std::string request;
    std::string next;
    // The start of the request's answer when nothing fails.
    std::string answer;
    // How many allocations of the request apart the failures of the sweep
    // are: every one in the release build, a sample where the sanitizers
    // make each run many times slower.
    int64_t sanitizedStride;
    // The request explores the values a clock is compared with: memory
    // that runs out inside that exploration leaves the bounds the
    // analysis's values, and the request answers as it does with them.
    bool exploresValues = false;
};

void PrintTo(const FailingRequest& request, std::ostream* out) {
    *out << request.name;
}

std::vector<FailingRequest> failingRequests() {
    const std::string calls = loading("trace 1", queryModel(3));
    const std::string fischer = loading("trace 1", classic_models::fischer(4));
    return {
        {"ReachabilityWithATrace", calls, check("E<> P.b && add(v, g()) == 5"),
         check("E<> P.b && add(v, g()) == 5"), "ok\nT\n1 0\n", 7},
        {"Calls", calls, check("E<> W(n).f() == 0 && r(v) == P.f() && a[g() - 4] == 0"),
         check("E<> W(n).f() == 0 && r(v) == P.f() && a[g() - 4] == 0"), "ok\nT\n0 0\n", 7},
        {"Liveness", calls, check("E[] (P.a || P.b) && r(v) == 1"),
         check("E[] (P.a || P.b) && r(v) == 1"), "ok\nT\n1 0\n", 7},
        {"LeadsTo", calls, check("P.a --> P.b && W(n).f() == 0"),
         check("P.a --> P.b && W(n).f() == 0"), "ok\nT\n-1 0 \n", 7},
        {"Deadlock", calls, check("E<> deadlock && P.f() == 1"),
         check("E<> deadlock && P.f() == 1"), "ok\nT\n1 0\n", 7},
        {"Simulation", calls, kStepFromTheStart, kStepFromTheStart, "ok\n", 7},
        // A block whose command cannot be set up (the checker, the diagram
        // package) is dropped as its reading would have taken it: a state
        // text up to the line its reader would refuse, whatever that line
        // holds, and its rest; a query block with its first line a ".".
        // None of their lines is answered as a command. (The query's syntax
        // error is made with the memory too.)
        {"SimulationOfAStateThatIsNoNumber", loading("", kDifferenceGuards),
         "getTransitions\nx\n.\n", kStepOfDifferenceGuards, "error\nBad integer value\n.\n", 11},
        {"SimulationOfAStateWithACommandForAClock", loading("", kDifferenceGuards),
         "getTransitions\n0\n.\nversion\n0\n6\n.\n.\n1\n0\n.\n", kStepOfDifferenceGuards,
         "error\nBad integer value\n.\n", 11},
        {"QueryOfCommandsAfterADot", loading("", kDifferenceGuards), "modelCheck\n.\nversion\n.\n",
         check("E<> P1.t && cnt == 6"), "error\nsyntax error, unexpected '.', expecting $end\n.\n",
         11},
        {"PrioritiesAndBroadcast", loading("trace 1", kPrioritiesAndBroadcast),
         check("E<> S.d && n == 13"), check("E<> S.d && n == 3") + check("E<> S.d && n == 13"),
         "ok\nT\n2 0\n", 13},
        {"DifferenceGuards", loading("", kDifferenceGuards), check("E<> P1.t && cnt == 6"),
         check("E<> P1.t && cnt == 6"), "ok\nT\n-1 0 \n", 11},
        // The values a clock is compared with, explored for the first query
        // of a network that compares a clock with them, or for the query's
        // own comparison.
        {"ExploredValues",
         loading("trace 1", unbounded_counter_models::document(
                                unbounded_counter_models::Shape::SteppedInAFunction, "int[0,300]")),
         check("E<> P.B && z > 30"), check("P.A --> P.B"), "ok\nT\n", 7, true},
        {"ValuesExploredForAQuery", loading("", kCounterTheQueryReads),
         check("E<> P.B && x > v + 5"), check("E<> P.B && x < v"), "ok\nT\n", 7, true},
        // A state formula's disjunctions are compiled by a loop down their
        // chain, and one beyond the formula's limit is refused before any of
        // it is compiled.
        {"DisjunctionOfClockDifferences", loading("trace 1", kDifferenceGuards),
         check(disjunctionOfDifferences(12)), check("E<> P1.t && cnt == 6"), "ok\nT\n", 11},
        {"FormulaBeyondItsLimit", loading("", kDifferenceGuards),
         check("E<> exists (i : int[0,2000]) P1.x - P1.y > i"), check("E<> P1.t && cnt == 6"),
         "error\nState formula has more than 2000 connectives and clock comparisons\n.\n", 3},
        {"UnrollingBeyondItsLimit", loading("", kDifferenceGuards),
         check("E<> exists (i : int[0,2000000]) P1.x - P1.y > i"), check("E<> P1.t && cnt == 6"),
         "error\nUnrolling makes more than 1000000 copies\n.\n", 3},
        {"FischerReachable", fischer, check("E<> P(1).cs && P(3).cs == 0"), check("E<> P(1).cs"),
         "ok\nT\n3 0\n", 23},
        {"FischerMutualExclusion", fischer, check("A[] !(P(1).cs && P(2).cs)"),
         check("A[] !(P(2).cs && P(4).cs)"), "ok\nT\n-1 0 \n", 23},
        {"FischerDeadlock", loading("trace 1", classic_models::fischer(3)), check("E<> deadlock"),
         check("E<> deadlock"), "ok\nF\n-1 0 \n", 37},
        // A list that stores one bit per state, and one that keeps states
        // layer by layer along a progress measure.
        {"BitStateList", loading("representation 2", classic_models::fischer(3)),
         check("A[] !(P(1).cs && P(2).cs)"), check("E<> P(3).cs"), "ok\nM\n", 23},
        {"SweepLine", loading("trace 1", withProgress(kDifferenceGuards)),
         check("E<> P1.t && cnt == 6"), check("A[] cnt < 7"), "ok\nT\n", 11},
        {"LivenessWithPriorities", loading("trace 1", kPrioritiesAndBroadcast), check("E[] !S.d"),
         check("S.i --> S.d"), "ok\nF\n", 13},
        // A load replaces the model only once it is set up: one that fails
        // leaves the one before in place, without its compilation.
        {"LoadWithATrace", loading("trace 1", queryModel(2)),
         loading("", classic_models::fischer(4)),
         loading("", classic_models::fischer(4)) + check("E<> P(2).cs && P(4).cs == 0"),
         "ok\n.\n1\n", 23},
        {"LoadOfCalls", fischer, loading("", queryModel(3)),
         check("E<> P(2).cs") + loading("", queryModel(3)) + check("E<> W(n).f() == 2"),
         "ok\n.\n1\n", 23},
        // libxml2 and the library that converts the document's encoding
        // for it allocate through the server's allocator: a failure of
        // theirs (the reader, the converter, their tables) is out of
        // memory too, never an encoding without a converter.
        {"LoadInAnEncodingOfTheUnicodeLibrary", fischer, loading("", kUnicodeLibraryEncoding),
         check("E<> P(2).cs") + loading("", kUnicodeLibraryEncoding) + check("E<> P.b && v == 2"),
         "ok\n.\n1\n", 7},
        {"LoadInAConvertedEncoding", fischer, loading("", kConvertedEncoding),
         check("E<> P(2).cs") + loading("", kConvertedEncoding) + check("E<> P.b && v == 2"),
         "ok\n.\n1\n", 7},
        // A sequence that is no character ends the conversion, and the text
        // before it is read and refused: a failure anywhere is out of memory,
        // never a document that loads.
        {"LoadWithAnInvalidSequence", fischer, loading("", kInvalidSequence),
         check("E<> P(2).cs") + loading("", kConvertedEncoding) + check("E<> P.b && v == 2"),
         "error\nUnexpected end of XML document\n", 7},
    };
}

class OutOfMemory : public testing::TestWithParam<FailingRequest> {};

// The status line and the line after it of every "ok" answer of a session.
std::vector<std::string> verdictsOf(const std::string& answers) {
    std::vector<std::string> verdicts;
    std::istringstream in(answers);
    for (std::string line; std::getline(in, line);) {
        std::string verdict;
        if (line == "ok" && std::getline(in, verdict)) verdicts.push_back(verdict);
    }
    return verdicts;
}

// A request (a model's load and set-up, or a whole query: its block read,
// parsed, type-checked, compiled, searched, its trace rebuilt and printed)
// that runs out of memory at any one of its allocations is answered with
// the out-of-memory answer alone, after the rest of its block was read,
// and gives back everything it took: the heap holds what it held before
// the request, and the commands sent next get the answers they get on a
// server that never saw the request, leaving the heap as they leave it
// there. Nothing that runs after the failure (the unwinding, the
// rollbacks, the handler, the answer) asks for memory: each sweep also
// arms a second failure one to three allocations after the first, which
// therefore never comes. The server under each request holds no
// compilation (the end of a session drops it, as a failure does), so every
// allocation of a query's own compilation of the model fails once too.
// Memory that runs out inside the exploration of the values a clock is
// compared with is the one failure a request gets past: the bounds keep
// the analysis's values and the request answers as it does with them (the
// exploration's own sweep shows that it asks for nothing after the
// failure); such requests arm the one failure alone.
TEST_P(OutOfMemory, AnywhereIsAnsweredAloneAndLeavesNothingBehind) {
    const FailingRequest& request = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    const int64_t stride = request.sanitizedStride;
#else
    const int64_t stride = 1;
#endif
    // The text of a session: the heap before the request, the request that
    // may fail (or none), the heap after it, the next commands, the heap
    // after them.
    const std::string armedSession =
        "footprint\narm\n" + request.request + "disarm\nfootprint\n" + request.next + "footprint\n";
    const std::string sessionWithout = "footprint\nfootprint\n" + request.next + "footprint\n";
    // A fresh server each time, with the options and the model of the set-up.
    auto run = [&request](const std::string& session, int64_t k) {
        ServerState state;
        {
            std::istringstream in(request.setup);
            std::ostringstream out;
            EXPECT_EQ(serveClient(state, in, out, lookupCommand), 0);
            EXPECT_EQ(out.str().find("error"), std::string::npos) << out.str();
        }
        armed = k;
        armedLater = request.exploresValues ? 0 : 1 + k % 3;
        armedFailed = false;
        footprints.clear();
        footprints.reserve(3);
        std::istringstream in(session);
        Answers buffer(1 << 16);
        std::ostream out(&buffer);
        EXPECT_EQ(serveClient(state, in, out, withFailures), 0);
        EXPECT_TRUE(out.good());
        EXPECT_EQ(footprints.size(), 3u);
        return answersOf(buffer.str());
    };
    // Once failing and twice without a failure first: these also make what
    // stays for later sessions (the interned names of the model, what the
    // answer to a failure makes once).
    run(armedSession, 1);
    run(armedSession, 0);
    const std::vector<std::string> plain = run(armedSession, 0);
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(plain[1].rfind(request.answer, 0), 0u) << plain[1];
    const std::vector<std::string> without = run(sessionWithout, 0);
    ASSERT_EQ(without.size(), 3u);
    ASSERT_EQ(without[1], "");
    const int64_t answered = footprints[2].heap - footprints[1].heap;
    int64_t failures = 0;
    int64_t passed = 0;
    for (int64_t k = 1;; k += stride) {
        ASSERT_LT(k, 10000000) << "the request never ran without failing";
        const std::vector<std::string> answers = run(armedSession, k);
        ASSERT_EQ(answers.size(), 3u) << "allocation " << k;
        if (!armedFailed) {
            ASSERT_EQ(answers[1], plain[1]) << "allocation " << k;
            break;
        }
        ++failures;
        if (request.exploresValues && answers[1] != kOutOfMemory) {
            // The next queries search without the values explored: the
            // same verdicts, perhaps by other traces.
            ASSERT_EQ(answers[1], plain[1]) << "allocation " << k;
            ASSERT_EQ(verdictsOf(answers[2]), verdictsOf(without[2])) << "allocation " << k;
            ++passed;
            continue;
        }
        ASSERT_EQ(allocationsAfter, 0) << "allocation " << k;
        // No failure is papered over: the request ends with the answer
        // alone, and its block was read to its end.
        ASSERT_EQ(answers[1], kOutOfMemory) << "allocation " << k;
        ASSERT_EQ(footprints[1].heap, footprints[0].heap) << "allocation " << k;
        ASSERT_EQ(answers[2], without[2]) << "allocation " << k;
        ASSERT_EQ(footprints[2].heap - footprints[0].heap, answered) << "allocation " << k;
    }
    EXPECT_GT(failures * stride, 200);
    if (request.exploresValues) EXPECT_GT(passed * stride, 20);
}

// An exploration of the values a network's variables take that runs out
// of memory at any one of its allocations ends without an answer, without
// raising, gives back everything it took and asks for nothing after the
// failure; a second failure armed one to three allocations later never
// comes.
TEST(ValueExplorationOutOfMemory, AnywhereEndsItWithoutAnAnswerAndLeavesNothingBehind) {
    auto model = std::make_unique<QAMO::TimedAutomataSystem>();
    ASSERT_EQ(QAMO::loadXMLBuffer(unbounded_counter_models::document(
                                      unbounded_counter_models::Shape::OnABroadcastReceiver, "int")
                                      .c_str(),
                                  model.get(), true),
              0);
    base::Ref<ModelChecker> checker(new ModelChecker(model.get(), CheckerOptions()));
    ASSERT_NE(checker->getSystem(), nullptr);
    System& system = *checker->getSystem();
    const ValueProjection projection = checker->getCompiler()->valueProjection({});
    const auto metas = static_cast<uint32_t>(VariableInfo::meta().size());
    // Once first: the state blocks it takes stay on the network's free list.
    ASSERT_TRUE(exploreValues(system, metas, projection).complete);
    const int64_t before = heap_test::liveHeapBytes();
    int64_t failures = 0;
    for (int64_t k = 1;; ++k) {
        ASSERT_LT(k, 100000) << "the exploration never ran without failing";
        heap_test::failAllocations(k, 1 + k % 3);
        ValueExploration exploration = exploreValues(system, metas, projection);
        const int64_t after = heap_test::allocationsAfterFailure();
        heap_test::failAllocation(0);
        if (!heap_test::allocationFailed()) {
            EXPECT_TRUE(exploration.complete);
            break;
        }
        ++failures;
        ASSERT_TRUE(exploration.outOfMemory) << "allocation " << k;
        ASSERT_FALSE(exploration.complete) << "allocation " << k;
        ASSERT_EQ(after, 0) << "allocation " << k;
        ASSERT_EQ(heap_test::liveHeapBytes(), before) << "allocation " << k;
    }
    EXPECT_GT(failures, 10);
}

std::string requestName(const testing::TestParamInfo<FailingRequest>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Requests, OutOfMemory, testing::ValuesIn(failingRequests()), requestName);

// An option block whose command cannot have the room for its lines is
// dropped whole, at any allocation: none of its lines (one longer than a
// string holds without the heap, a command word) is answered as a command,
// and the command after it gets its answer.
TEST(OptionBlockOutOfMemory, IsDroppedWhole) {
    const std::string session =
        "footprint\narm\nsetOptions\ntrace 1                           \nversion\n.\n"
        "disarm\nfootprint\nversion\nfootprint\n";
    auto run = [&session](int64_t k) {
        armed = k;
        armedLater = 1;
        armedFailed = false;
        footprints.clear();
        footprints.reserve(3);
        ServerState state;
        std::istringstream in(session);
        Answers buffer(1 << 12);
        std::ostream out(&buffer);
        EXPECT_EQ(serveClient(state, in, out, withFailures), 0);
        return answersOf(buffer.str());
    };
    const std::vector<std::string> plain = run(0);
    ASSERT_EQ(plain.size(), 3u);
    ASSERT_EQ(plain[1], "error\nSyntax error\n.\n");
    ASSERT_EQ(plain[2].rfind("ok\nTESSEL version ", 0), 0u) << plain[2];
    int64_t failures = 0;
    for (int64_t k = 1;; ++k) {
        ASSERT_LT(k, 1000) << "the block was never read without failing";
        const std::vector<std::string> answers = run(k);
        if (!armedFailed) {
            EXPECT_EQ(answers, plain);
            break;
        }
        ++failures;
        EXPECT_EQ(allocationsAfter, 0) << "allocation " << k;
        EXPECT_EQ(answers, (std::vector<std::string>{plain[0], kOutOfMemory, plain[2]}))
            << "allocation " << k;
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
