// Values at compile time: the expression is emitted into the program, run
// without a state, read off the evaluation stack, and its code and the
// slots it created are removed again. Compiled constants are shared
// process-wide, one object per value.

#include <algorithm>
#include <cstddef>
#include <map>

#include "base/room_for_more.h"
#include "verifier/compiler/compile_modes.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/program_expression.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/constant.h"

namespace {

std::map<int32_t, ExpressionRef>& constantCache() {
    static std::map<int32_t, ExpressionRef> cache;
    return cache;
}

}  // namespace

namespace {

// Counts the evaluations in progress: stores in their code never happen on
// a state, so they are not described.
struct Evaluating {
    explicit Evaluating(uint32_t& depth) : depth(depth) { ++depth; }
    ~Evaluating() { --depth; }
    Evaluating(const Evaluating&) = delete;
    Evaluating& operator=(const Evaluating&) = delete;
    uint32_t& depth;
};

}  // namespace

int32_t Compiler::evaluateConstant(const QAMO::expression_t& e) {
    if (e.empty()) return 0;
    const Evaluating evaluating(evaluationDepth);
    const int32_t start = program->label();
    const uint32_t slots = variableTable->size();
    int32_t result = 0;
    try {
        emitValue(e);
        program->emit(e.getPosition(), Operation::HALT);
        const int32_t top = program->run(nullptr, start);
        result = program->getStackWord(top);
    } catch (...) {
        // Nothing of a failed evaluation stays behind.
        program->truncate(start);
        variableTable->truncate(slots);
        throw;
    }
    program->truncate(start);
    variableTable->truncate(slots);
    return result;
}

bool Compiler::evaluateToList(const QAMO::expression_t& e, std::vector<int32_t>& list,
                              bool asLocation) {
    const Evaluating evaluating(evaluationDepth);
    const int32_t start = program->label();
    const uint32_t slots = variableTable->size();
    bool located = false;
    int32_t top = 0;
    try {
        if (asLocation) {
            located = emitExpression(e) != nullptr;
        } else {
            emitValue(e);
        }
        program->emit(e.getPosition(), Operation::HALT);
        top = program->run(nullptr, start);
    } catch (...) {
        program->truncate(start);
        variableTable->truncate(slots);
        throw;
    }
    program->truncate(start);
    // An address may point into slots the expression created.
    if (!located) variableTable->truncate(slots);
    std::vector<int32_t> words;
    words.reserve(static_cast<size_t>(top));
    for (int32_t k = 1; k <= top; ++k) words.push_back(program->getStackWord(k));
    list.insert(list.begin(), words.begin(), words.end());
    return located;
}

void Compiler::evaluateCells(const CellSet& cells, std::set<int32_t>& out) {
    for (const Cell& cell : cells) {
        out.insert(variableTable->at(static_cast<uint32_t>(cell.offset))->evaluate(nullptr));
    }
}

ExpressionRef Compiler::makeConstant(int32_t value) {
    if (compileOnly()) {
        const QAMO::position_t none;
        const int32_t start = program->label();
        program->emit(none, Operation::PUSH, value);
        program->emit(none, Operation::HALT);
        return ExpressionRef(new ProgramExpression(program.get(), start));
    }
    std::map<int32_t, ExpressionRef>& cache = constantCache();
    const auto known = cache.find(value);
    if (known != cache.end()) return known->second;
    // A query's new values are noted, so that its rollback can drop those
    // no formula holds any more: a session asking for ever new values would
    // otherwise keep one constant for each.
    const bool query = !compilingModel;
    if (query) base::roomForMore(queryConstants, 1);
    ExpressionRef constant(new Constant(value));
    cache.emplace(value, constant);
    if (query) queryConstants.push_back(value);
    return constant;
}

void Compiler::forgetQueryConstants(std::size_t from) noexcept {
    std::map<int32_t, ExpressionRef>& cache = constantCache();
    for (std::size_t k = from; k < queryConstants.size(); ++k) {
        const auto entry = cache.find(queryConstants[k]);
        if (entry != cache.end() && entry->second->getReferenceCount() == 1) cache.erase(entry);
    }
    queryConstants.resize(std::min(from, queryConstants.size()));
}
