#ifndef TESSEL_TESTS_VERIFIER_COMPILER_COMPILE_FIXTURE_H
#define TESSEL_TESTS_VERIFIER_COMPILER_COMPILE_FIXTURE_H

// Checked models compiled into networks, and their symbolic states. The
// process-wide tables are cleared before each compilation, as the model
// checker does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_text.h"
#include "verifier/compiler/compiler.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"

namespace compiler_testing {

void clearTables();

struct CompiledModel {
    CheckedModel model;
    base::Ref<Compiler> compiler;
    base::Ref<System> system;

    // Compiles a checked state predicate (a query's formula) of this model.
    TCTLExpressionRef predicate(const std::string& text);
    // A model expression of the global scope, checked.
    QAMO::expression_t expression(const std::string& text);
    // The ordinary variable of that full name, on a state.
    int32_t value(SymbolicState* state, const std::string& name) const;
    // The state's location numbers, process by process.
    std::vector<int32_t> locations(SymbolicState* state) const;
};

// Loads, checks and compiles; the System is finalised. Compile errors
// propagate.
CompiledModel compileModel(const std::string& text);

// The compile error of a model as "message @ text it covers", or
// "compiled".
std::string compileError(const std::string& text, bool allowCheckErrors = false);

// A symbolic state that releases itself.
class StateHolder {
  public:
    explicit StateHolder(SymbolicState* state) : state(state) {}
    ~StateHolder() { SymbolicState::release(state); }
    StateHolder(const StateHolder&) = delete;
    StateHolder& operator=(const StateHolder&) = delete;
    SymbolicState* operator->() const { return state; }
    SymbolicState* get() const { return state; }
    SymbolicState& operator*() const { return *state; }

  private:
    SymbolicState* state;
};

}  // namespace compiler_testing

#endif
