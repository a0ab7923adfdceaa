/*
 * Turns model text into compiled networks for the tests. Each compilation first empties the
 * process-wide clock, variable and channel tables, then checks the text and compiles it; after
 * that the network is either finalised and returned, or a CompileError is turned into text. A
 * variable is looked up by name in those shared tables, so its index fits a compiled model only
 * until the next compilation.
 */
#include "compile_fixture.h"

#include "model/typechecker/parse_and_check.h"
#include "model/typechecker/type_checker.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/location.h"
#include "verifier/model/variable_info.h"

namespace compiler_testing {

void clearTables() {
    ClockInfo::clear();
    VariableInfo::ordinary().clear();
    VariableInfo::meta().clear();
    ChannelInfo::clear();
}

CompiledModel compileModel(const std::string& text) {
    clearTables();
    CompiledModel compiled;
    compiled.model = checkedModel(text);
    compiled.compiler = new Compiler(compiled.model.system.get());
    compiled.system = compiled.compiler->compile();
    compiled.system->finalise();
    return compiled;
}

// Only a CompileError becomes text; other exceptions pass through to the test. The network is
// dropped without being finalised.
std::string compileError(const std::string& text, bool allowCheckErrors) {
    clearTables();
    CheckedModel model = checkedModel(text, allowCheckErrors);
    base::Ref<Compiler> compiler(new Compiler(model.system.get()));
    try {
        compiler->compile();
    } catch (const CompileError& error) {
        return std::string(error.what()) + " @ " +
               model.textAt(error.getPosition().start, error.getPosition().end);
    }
    return "compiled";
}

QAMO::expression_t CompiledModel::expression(const std::string& text) {
    QAMO::expression_t e = QAMO::parseExpression(text.c_str(), model.system.get(), true);
    // A parse or type error fails the test but does not stop it: the expression is returned all
    // the same.
    for (const QAMO::error_t& error : model.system->getErrors()) {
        ADD_FAILURE() << "expression error: " << error.message << " in " << text;
    }
    return e;
}

TCTLExpressionRef CompiledModel::predicate(const std::string& text) {
    return compiler->compilePredicate(expression(text));
}

int32_t CompiledModel::value(SymbolicState* state, const std::string& name) const {
    const int32_t index = VariableInfo::ordinary().find(name);
    EXPECT_GE(index, 0) << name;
    // An unknown name fails the test and yields 0, so the state is never indexed with a negative
    // number.
    return index < 0 ? 0 : state->getVariables()[index];
}

std::vector<int32_t> CompiledModel::locations(SymbolicState* state) const {
    std::vector<int32_t> numbers;
    for (uint32_t p = 0; p < state->processCount; ++p) {
        numbers.push_back(state->getLocation(static_cast<int32_t>(p))->number);
    }
    return numbers;
}

}  // namespace compiler_testing
