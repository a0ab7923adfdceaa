#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "model/timed_automata_system.h"

namespace QAMO::testing {

/// An error or warning as a user sees it: where in the document, and what.
struct Diagnostic {
    std::string path;
    uint32_t line;
    uint32_t column;
    std::string message;

    bool operator==(const Diagnostic&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Diagnostic& diagnostic);

std::vector<Diagnostic> diagnostics(const std::vector<error_t>& errors);

/// Reads `xml` into a new system through a system builder; the reader's
/// result must be 0.
std::unique_ptr<TimedAutomataSystem> loadXML(const std::string& xml);

/// The contents of a model document of the test suite.
std::string modelDocument(const std::string& name);

/// The full path of a model document of the test suite.
std::string modelPath(const std::string& name);

}  // namespace QAMO::testing
