// Cost of running compiled byte code on a symbolic state, which happens for
// every guard, invariant and update of every explored transition: a typical
// guard mixing a clock comparison, an integer test and an array element,
// and a typical update assigning a clock and an array element. The code is
// emitted the way the compiler emits it, through the peephole optimiser;
// the heap_allocations counter shows that a run never touches the heap.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/allocation_counter.h"
#include "bench/model_tables.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/program_expression.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/model/variable_info.h"

namespace {

using O = Operation;

// Cells: 0 the reference clock, 1 the clock x, 2..5 the array a[4], 6 i,
// 7 n. One process in one location; a = {0, 0, 3, 0}, i = 2, n = 3.
struct Model {
    Model() {
        bench::clear_model_tables();
        ClockInfo::add("t(0)");
        ClockInfo::add("x");
        const int32_t initial[] = {0, 0, 3, 0};
        for (int k = 0; k < 4; ++k) {
            VariableInfo::ordinary().add("a[" + std::to_string(k) + "]", 0, 10, initial[k]);
        }
        VariableInfo::ordinary().add("i", 0, 3, 2);
        VariableInfo::ordinary().add("n", 0, 10, 3);

        system = new System(1);
        auto* process = new Process(1, "P");
        system->addProcess(process);
        Location* location = system->locations.add(process->index, 0, "L", false, false);
        process->setLocation(0, location);
        process->initial = location;
        system->finalise();

        table = new VariableTable();
        table->addClock(0);
        table->addClock(1);
        for (int32_t k = 0; k < 6; ++k) table->addVariable(k);
        program = new Program(table.get());
    }

    // x >= 2 && i < 3 && a[i] == n, as emitted for a guard.
    int32_t emitGuard() {
        const QAMO::position_t p;
        const int32_t start = program->label();
        // x >= 2: the difference form 0 - x <= -2.
        program->emit(p, O::PUSH, 0);
        program->emit(p, O::PUSH, 1);
        program->emit(p, O::LOAD);
        program->emit(p, O::PUSH, 2);
        program->emit(p, O::UMINUS);
        program->emit(p, O::CEXPR, 0);
        const int32_t first = andThen();
        program->emit(p, O::PUSH, 6);
        program->emit(p, O::LOAD);
        program->emit(p, O::PUSH, 3);
        program->emit(p, O::LT);
        andEnd(first);
        const int32_t second = andThen();
        program->emit(p, O::PUSH, 2);
        program->emit(p, O::PUSH, 6);
        program->emit(p, O::LOAD);
        program->emit(p, O::PUSH, 0);
        program->emit(p, O::PLUS);
        program->emit(p, O::ARRAY, 4, 1);
        program->emit(p, O::LOADN, 1);
        program->emit(p, O::PUSH, 7);
        program->emit(p, O::LOAD);
        program->emit(p, O::EQ);
        andEnd(second);
        program->emit(p, O::HALT);
        return start;
    }

    // x = 0, a[i] = n, as emitted for an update.
    int32_t emitUpdate() {
        const QAMO::position_t p;
        const int32_t start = program->label();
        program->emit(p, O::PUSH, 1);
        program->emit(p, O::PUSH, 0);
        program->emit(p, O::STORE);
        program->emit(p, O::POP);
        program->emit(p, O::PUSH, 2);
        program->emit(p, O::PUSH, 6);
        program->emit(p, O::LOAD);
        program->emit(p, O::PUSH, 0);
        program->emit(p, O::PLUS);
        program->emit(p, O::ARRAY, 4, 1);
        program->emit(p, O::PUSH, 7);
        program->emit(p, O::LOADN, 1);
        program->emit(p, O::STORE);
        program->emit(p, O::HALT);
        return start;
    }

    int32_t andThen() {
        program->emit({}, O::COPY);
        const int32_t jump = program->label();
        program->emit({}, O::JMPZ, 0);
        return jump;
    }
    void andEnd(int32_t jump) {
        program->emit({}, O::AND);
        program->patch(jump + 1, program->label());
    }

    base::Ref<System> system;
    base::Ref<VariableTable> table;
    base::Ref<Program> program;
};

void BM_Guard(benchmark::State& state) {
    Model model;
    ProgramExpression guard(model.program.get(), model.emitGuard());
    SymbolicState* s = model.system->getInitialState();
    s->delay();
    if (guard.evaluate(s) != 1) state.SkipWithError("the guard should hold");
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) benchmark::DoNotOptimize(guard.evaluate(s));
    bench::report_heap_allocations(state, before);
    state.counters["code_words"] = static_cast<double>(model.program->size());
    SymbolicState::release(s);
}
BENCHMARK(BM_Guard);

void BM_Update(benchmark::State& state) {
    Model model;
    ProgramExpression update(model.program.get(), model.emitUpdate());
    SymbolicState* s = model.system->getInitialState();
    s->delay();
    const uint64_t before = bench::heap_allocations();
    for (auto _ : state) benchmark::DoNotOptimize(update.evaluate(s));
    bench::report_heap_allocations(state, before);
    state.counters["code_words"] = static_cast<double>(model.program->size());
    SymbolicState::release(s);
}
BENCHMARK(BM_Update);

}  // namespace
