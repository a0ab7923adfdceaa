// Type-checking parsed models: the cost per edge should not grow with the
// number of edges, nor with the number of variables the model declares.

#include <benchmark/benchmark.h>

#include <string>

#include "model/parser/parser.h"
#include "model/parser/system_builder.h"
#include "model/timed_automata_system.h"
#include "model/typechecker/type_checker.h"

namespace {

// `variables` global integers and a template with `transitions` edges over a
// ring of locations, each edge selecting, guarding, synchronising, calling a
// function and updating.
std::string ringModel(int variables, int transitions) {
    std::string text =
        "const int N = 8; typedef int[0,N-1] id_t; chan c[N]; int v[N];\n"
        "typedef struct { int[0,100] count; bool busy; } slot_t; slot_t slots[N];\n"
        "bool idle(id_t e) { return !slots[e].busy && v[e] < 10; }\n"
        "void take(id_t e) { slots[e].count++; slots[e].busy = true; v[e] = e; }\n";
    for (int i = 0; i < variables; ++i) text += "int[0,10] w" + std::to_string(i) + ";\n";
    text += "process P(const id_t id) { clock x; state ";
    const int locations = 64;
    for (int i = 0; i < locations; ++i) {
        if (i > 0) text += ", ";
        text.append("L").append(std::to_string(i)).append(" { x <= 10 && v[id] >= 0 }");
    }
    text += "; init L0; trans ";
    for (int i = 0; i < transitions; ++i) {
        if (i > 0) text += ", ";
        text.append("L").append(std::to_string(i % locations));
        text.append(" -> L").append(std::to_string((i + 1) % locations));
        text.append(" { select e : id_t; guard x >= 1 && idle(e); sync c[e]!; ");
        text.append("assign take(e), x = 0, w");
        text.append(std::to_string(variables > 0 ? i % variables : 0)).append(" = e; }");
    }
    text += "; }\nP0 = P(0);\nsystem P0;";
    return text;
}

void BM_CheckRingModel(benchmark::State& state) {
    int transitions = static_cast<int>(state.range(0));
    int variables = static_cast<int>(state.range(1));
    std::string text = ringModel(variables, transitions);
    QAMO::TimedAutomataSystem system;
    QAMO::SystemBuilder builder(&system);
    QAMO::parseModelText(text.c_str(), &builder, true);
    if (system.hasErrors()) {
        state.SkipWithError("the model does not parse");
        return;
    }
    // Checking again is checking the same model: nothing accumulates.
    for (auto _ : state) {
        QAMO::TypeChecker checker(&system);
        system.accept(checker);
        if (system.hasErrors()) state.SkipWithError("the model has errors");
        benchmark::DoNotOptimize(system.getWarnings().size());
    }
    state.SetItemsProcessed(state.iterations() * transitions);
}
BENCHMARK(BM_CheckRingModel)
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({1000, 1000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
