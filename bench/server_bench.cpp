// Whole queries through the model checker, as the server runs them:
// Fischer's mutual-exclusion protocol with N processes, proved safe by a
// search of the whole state space, and the same question asked again on a
// kept compilation (reuse), which only replays the stored states.
//
// Loading large models, as newXMLSystem2 does it from the document text to
// the compiled system and its name lines: every step must be linear in the
// model's size, so the time per element has to stay flat from the smallest
// size to the largest.

#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "model/typechecker/parse_and_check.h"
#include "server/job.h"
#include "server/model_checker.h"
#include "server/model_loading.h"
#include "server/server_state.h"

namespace {

std::string fischer(int n) {
    return "const int N = " + std::to_string(n) +
           "; typedef int[1,N] id_t; int[0,N] id; int[0,N] inside;\n"
           "process P(const id_t pid) { clock x; state A, req { x <= 2 }, wait, cs; init A;\n"
           " trans A -> req { guard id == 0; assign x = 0; },\n"
           "  req -> wait { guard x <= 2; assign x = 0, id = pid; },\n"
           "  wait -> req { guard id == 0; assign x = 0; },\n"
           "  wait -> cs { guard x > 2 && id == pid; assign inside = inside + 1; },\n"
           "  cs -> A { assign id = 0, inside = inside - 1; }; }\n"
           "system P;\n";
}

struct Session {
    std::unique_ptr<QAMO::TimedAutomataSystem> model;
    base::Ref<ModelChecker> checker;

    Session(int n, bool reuse) : model(std::make_unique<QAMO::TimedAutomataSystem>()) {
        QAMO::loadModelBuffer(fischer(n).c_str(), model.get(), true);
        CheckerOptions options;
        options.setReuse(reuse);
        checker = new ModelChecker(model.get(), options);
    }
    ~Session() { checker = nullptr; }

    int32_t check(const char* query) {
        base::Ref<PropertyBuilder> builder = checker->createPropertyBuilder();
        builder->parse(query);
        base::Ref<Job> job(new Job(checker->getSystem(), builder->getProperties().front()));
        checker->check(*job);
        return job->getStatus();
    }
};

void BM_SafetyOfFischer(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)), false);
    for (auto _ : state) {
        if (session.check("A[] inside <= 1") != JobHolds) state.SkipWithError("wrong verdict");
    }
}
BENCHMARK(BM_SafetyOfFischer)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_SafetyOfFischerAgainWithReuse(benchmark::State& state) {
    Session session(static_cast<int>(state.range(0)), true);
    session.check("A[] inside <= 1");
    for (auto _ : state) {
        if (session.check("A[] inside <= 1") != JobHolds) state.SkipWithError("wrong verdict");
    }
}
BENCHMARK(BM_SafetyOfFischerAgainWithReuse)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

// A model document with global declarations, one template P with locations
// A and B, the given edges from A to B, and a system line. Texts go into the
// document as they are, so they are written with XML's escapes.
struct Document {
    std::string declarations;
    std::string parameters;
    std::string edges;

    // One edge from A to B with labels (kind, text).
    void addEdge(std::initializer_list<std::pair<const char*, std::string>> labels) {
        edges += "<transition><source ref='a'/><target ref='b'/>";
        for (const auto& [kind, text] : labels) {
            edges += std::string("<label kind='") + kind + "'>" + text + "</label>";
        }
        edges += "</transition>";
    }

    std::string text() const {
        return "<nta><declaration>" + declarations + "</declaration><template><name>P</name>" +
               (parameters.empty() ? "" : "<parameter>" + parameters + "</parameter>") +
               "<location id='a'><name>A</name></location><location id='b'><name>B</name>"
               "</location><init ref='a'/>" +
               edges + "</template><system>system P;</system></nta>";
    }
};

std::string range(int64_t n) {
    return "int[0," + std::to_string(n - 1) + "]";
}

// `int a[n]` with an initialiser listing every element.
std::string arrayWithInitialiser(int64_t n) {
    Document d;
    d.declarations = "int a[" + std::to_string(n) + "] = {";
    for (int64_t i = 0; i < n; ++i) d.declarations += (i == 0 ? "" : ",") + std::to_string(i % 97);
    d.declarations += "};";
    return d.text();
}

// One edge selecting among n values.
std::string selectOver(int64_t n) {
    Document d;
    d.declarations = "int v;";
    d.addEdge({{"select", "i : " + range(n)}, {"assignment", "v = i"}});
    return d.text();
}

// A guard quantified over an array of n elements, and an update over it.
std::string quantifierOver(int64_t n) {
    Document d;
    d.declarations = "int[0,9] a[" + std::to_string(n) + "]; bool all;";
    d.addEdge({{"guard", "forall (i : " + range(n) + ") a[i] &gt;= 0"},
               {"assignment", "all = exists (i : " + range(n) + ") a[i] == 9"}});
    return d.text();
}

// A process set of n members, each with its own local variable.
std::string processes(int64_t n) {
    Document d;
    d.declarations = "int v;";
    d.parameters = "const " + range(n) + " id";
    d.addEdge({{"assignment", "v = id"}});
    return d.text();
}

// n edges, each with a guard and an update.
std::string edges(int64_t n) {
    Document d;
    d.declarations = "int[0,99] v;";
    for (int64_t i = 0; i < n; ++i) {
        const std::string value = std::to_string(i % 100);
        d.addEdge({{"guard", "v != " + value}, {"assignment", "v = " + value}});
    }
    return d.text();
}

// n variables, each under a name of its own.
std::string variables(int64_t n) {
    Document d;
    for (int64_t i = 0; i < n; ++i) d.declarations += "int v" + std::to_string(i) + ";";
    return d.text();
}

void loadModel(benchmark::State& state, std::string (*model)(int64_t)) {
    const int64_t n = state.range(0);
    const std::string input = model(n) + "\n.\n";
    for (auto _ : state) {
        auto server = std::make_unique<ServerState>();
        std::istringstream in(input);
        std::ostringstream out;
        newXMLSystem2(*server, in, out);
        if (out.str().compare(0, 7, "ok\n.\n1\n") != 0) state.SkipWithError("model refused");
        // Dropping the model belongs to the next load, not to this one.
        state.PauseTiming();
        server.reset();
        state.ResumeTiming();
    }
    state.counters["per_element"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

struct ModelShape {
    const char* name;
    std::string (*model)(int64_t);
    int64_t smallest;
    int64_t largest;
};

// The compiled system has room for 65535 locations, two per process here;
// a text element of the document is read whole only up to 10 MB, which
// bounds the variables declared one by one.
const ModelShape kShapes[] = {
    {"ArrayWithInitialiser", arrayWithInitialiser, 1000, 1000000},
    {"Select", selectOver, 1000, 1000000},
    {"Quantifier", quantifierOver, 1000, 1000000},
    {"Processes", processes, 10, 10000},
    {"Edges", edges, 100, 100000},
    {"Variables", variables, 100, 100000},
};

const bool registered = [] {
    for (const ModelShape& shape : kShapes) {
        benchmark::RegisterBenchmark((std::string("loadModel/") + shape.name).c_str(), loadModel,
                                     shape.model)
            ->RangeMultiplier(10)
            ->Range(shape.smallest, shape.largest)
            ->Unit(benchmark::kMillisecond);
    }
    // A select over 100,001 values.
    benchmark::RegisterBenchmark("loadModel/Select", loadModel, selectOver)
        ->Arg(100001)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
