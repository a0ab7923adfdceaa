/*
 * Loads model text through the type checker, reports its errors as test failures, and maps the
 * checker's positions back to the characters they cover.
 */
#include "model_text.h"

#include <gtest/gtest.h>

#include "model/typechecker/parse_and_check.h"

namespace compiler_testing {

CheckedModel checkedModel(const std::string& text, bool allowErrors) {
    CheckedModel model;
    model.system = std::make_unique<QAMO::TimedAutomataSystem>();
    model.source = text;
    QAMO::loadModelBuffer(text.c_str(), model.system.get(), true);
    if (allowErrors) {
        model.system->clearErrors();
        return model;
    }
    // ADD_FAILURE does not stop the test, so the model is still returned to the caller.
    for (const QAMO::error_t& error : model.system->getErrors()) {
        ADD_FAILURE() << "model error: " << error.message << " in\n" << text;
    }
    return model;
}

QAMO::symbol_t CheckedModel::global(const std::string& name) const {
    QAMO::symbol_t found;
    EXPECT_TRUE(system->getGlobals().frame.resolve(name, found)) << name;
    return found;
}

std::string CheckedModel::textAt(uint32_t start, uint32_t end, const std::string& text) const {
    const auto& line = system->findPosition(start);
    // A position counts from its line's own start: with line.position 100 and line.offset 40,
    // position 103 is character 43.
    const uint32_t from = line.offset + (start - line.position);
    const auto& endLine = system->findPosition(end);
    const uint32_t to = endLine.offset + (end - endLine.position);
    if (from > to || to > text.size()) return "<outside the text>";
    return text.substr(from, to - from);
}

}  // namespace compiler_testing
