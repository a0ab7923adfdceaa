#ifndef TESSEL_TESTS_VERIFIER_COMPILER_MODEL_TEXT_H
#define TESSEL_TESTS_VERIFIER_COMPILER_MODEL_TEXT_H

// Models for the compiler tests, written in the textual model syntax and
// loaded through the type checker's entry point.

#include <memory>
#include <string>

#include "model/symbol.h"
#include "model/timed_automata_system.h"

namespace compiler_testing {

struct CheckedModel {
    std::unique_ptr<QAMO::TimedAutomataSystem> system;
    std::string source;

    // The global symbol of that name (the last one declared under it).
    QAMO::symbol_t global(const std::string& name) const;
    // The text a position span covers: of the model, or of a text parsed
    // after it (an expression).
    std::string textAt(uint32_t start, uint32_t end) const { return textAt(start, end, source); }
    std::string textAt(uint32_t start, uint32_t end, const std::string& text) const;
};

// Loads and checks the text; a model with errors fails the current test,
// unless `allowErrors` is set (the errors are then cleared, to compile what
// the checker would have refused).
CheckedModel checkedModel(const std::string& text, bool allowErrors = false);

}  // namespace compiler_testing

#endif
