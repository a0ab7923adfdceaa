/*
 * Gives parser tests a parsed system, the text of a stored model, and the reader's errors as
 * values that GoogleTest can compare and print.
 */
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model/parser/system_builder.h"
#include "model/parser/xml_reader.h"

namespace QAMO::testing {

// Prints in the form of a braced initializer, such as {"/nta", 3, 7, "text"}, which GoogleTest
// shows when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Diagnostic& diagnostic) {
    return out << "{\"" << diagnostic.path << "\", " << diagnostic.line << ", " << diagnostic.column
               << ", \"" << diagnostic.message << "\"}";
}

std::vector<Diagnostic> diagnostics(const std::vector<error_t>& errors) {
    std::vector<Diagnostic> result;
    for (const error_t& error : errors) {
        // The column counts from 0: an error starting at 120 on a line that starts at 100 gets
        // column 20.
        result.push_back({error.startLine.path, error.startLine.line,
                          error.start - error.startLine.position, error.message});
    }
    return result;
}

std::unique_ptr<TimedAutomataSystem> loadXML(const std::string& xml) {
    auto system = std::make_unique<TimedAutomataSystem>();
    SystemBuilder builder(system.get());
    // EXPECT_EQ records a failure and goes on, so the caller still gets a system; ASSERT_EQ would
    // not compile in a function that returns a value.
    EXPECT_EQ(readXMLBuffer(xml.c_str(), &builder, true), 0);
    return system;
}

std::string modelPath(const std::string& name) {
    return std::string(TESSEL_MODEL_DIR) + "/" + name;
}

// A file that cannot be opened gives an empty string, with no test failure recorded here.
std::string modelDocument(const std::string& name) {
    std::ifstream in(modelPath(name));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace QAMO::testing
