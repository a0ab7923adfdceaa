// Costs of the model core's hot operations: handle copies, building, printing and
// comparing expressions, collecting symbols, and placing text positions.

#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "model/expression.h"
#include "model/frame.h"
#include "model/position_index.h"
#include "model/type.h"

namespace {

using namespace QAMO;

// a0 + a1 * (a2 - a3) + ... over n identifiers
expression_t buildSum(const std::vector<symbol_t>& symbols) {
    expression_t sum = expression_t::createIdentifier(symbols[0]);
    // Stopping at i + 1 < size keeps symbols[i + 1] in range. With 8 symbols i takes 1, 3 and 5,
    // giving v0 + v1 * (v2 - 1) + v3 * (v4 - 3) + v5 * (v6 - 5); an even count leaves the last
    // symbol out.
    for (size_t i = 1; i + 1 < symbols.size(); i += 2) {
        expression_t product = expression_t::createBinary(
            MULT, expression_t::createIdentifier(symbols[i]),
            expression_t::createBinary(MINUS, expression_t::createIdentifier(symbols[i + 1]),
                                       expression_t::createConstant(static_cast<int32_t>(i))));
        // The old sum becomes the left operand, so the tree deepens by one level per pair instead
        // of staying balanced.
        sum = expression_t::createBinary(PLUS, sum, product);
    }
    return sum;
}

std::vector<symbol_t> makeSymbols(frame_t& frame, int n) {
    std::vector<symbol_t> symbols;
    type_t intType = type_t::createPrimitive(TYPE_INT);
    for (int i = 0; i < n; ++i) {
        std::string name = "v";
        name += std::to_string(i);
        symbols.push_back(frame.addSymbol(name, intType));
    }
    return symbols;
}

void BM_HandleCopy(benchmark::State& state) {
    expression_t e = expression_t::createConstant(1);
    for (auto _ : state) {
        // The copy dies at the end of each iteration, so its release is timed along with its
        // creation.
        expression_t copy = e;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_HandleCopy);

void BM_BuildExpression(benchmark::State& state) {
    frame_t frame = frame_t::createFrame();
    std::vector<symbol_t> symbols = makeSymbols(frame, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildSum(symbols));
    }
    // Counting symbols as items makes the rates at 8 and 128 comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildExpression)->Arg(8)->Arg(128);

void BM_PrintExpression(benchmark::State& state) {
    frame_t frame = frame_t::createFrame();
    expression_t e = buildSum(makeSymbols(frame, static_cast<int>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(e.toString());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PrintExpression)->Arg(8)->Arg(128);

void BM_EqualAndDependencies(benchmark::State& state) {
    frame_t frame = frame_t::createFrame();
    std::vector<symbol_t> symbols = makeSymbols(frame, static_cast<int>(state.range(0)));
    expression_t a = buildSum(symbols);
    // A second build from the same symbols gives a match for a, so the comparison finds no
    // difference at which it could stop early.
    expression_t b = buildSum(symbols);
    for (auto _ : state) {
        // A fresh set each round makes every iteration pay for the insertions; a kept one would
        // already hold the symbols.
        std::set<symbol_t> reads;
        a.collectDependencies(reads);
        benchmark::DoNotOptimize(a.equal(b));
        benchmark::DoNotOptimize(reads);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EqualAndDependencies)->Arg(8)->Arg(128);

void BM_PositionLookup(benchmark::State& state) {
    position_index_t index;
    const uint32_t lines = static_cast<uint32_t>(state.range(0));
    for (uint32_t i = 0; i < lines; ++i) {
        // Entries lie 40 positions apart, and the second and third values restart every 50
        // entries: i = 51 adds 2040, 40 and 2.
        index.add(i * 40, (i % 50) * 40, i % 50 + 1, "/nta/template/declaration");
    }
    uint32_t p = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.find(p));
        // 7919 shares no factor with 40000 or 4000000, so the lookups jump about and reach every
        // position before repeating: 31676, 39595, then 47514 - 40000 = 7514.
        p = (p + 7919) % (lines * 40);
    }
}
BENCHMARK(BM_PositionLookup)->Arg(1000)->Arg(100000);

}  // namespace
