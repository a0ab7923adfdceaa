#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/expression.h"
#include "model/timed_automata_system.h"

namespace QAMO::testing {

/// What a user sees of a finding, position included: "message @ text", where
/// text is exactly the span of `source` the finding covers.
std::string describe(const error_t& finding, const std::string& source);

/// The findings of `list` from index `first` on, described against `source`.
std::vector<std::string> describeAll(const std::vector<error_t>& list, const std::string& source,
                                     size_t first = 0);

/// A model in the textual syntax, loaded and checked through the entry point.
struct CheckedModel {
    std::unique_ptr<TimedAutomataSystem> system;
    std::string source;
    bool accepted = false;

    std::vector<std::string> errors() const { return describeAll(system->getErrors(), source); }
    std::vector<std::string> warnings() const { return describeAll(system->getWarnings(), source); }
    /// The stored initialiser of a global variable, as text.
    std::string initialiser(const std::string& name) const;
    symbol_t symbol(const std::string& name) const;
};

CheckedModel checkModel(const std::string& text);

/// A model whose declarations are `declarations`, with the one template every
/// model needs.
CheckedModel checkDeclarations(const std::string& declarations);

/// Parses one expression in the system's global scope without checking it.
expression_t parseUnchecked(TimedAutomataSystem& system, const std::string& text);

/// The kind of a type, seen through its wrappers, by name ("int", "guard" ...);
/// "none" for an expression without a type.
std::string typeClass(const expression_t& expression);

}  // namespace QAMO::testing
