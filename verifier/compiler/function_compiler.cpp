// Functions of the model compile in place into static frames: an entry slot
// holding the code address, the return link, then the slots of parameters,
// locals and iteration variables. A function is reached only through call.

#include <limits>

#include "model/declarations.h"
#include "model/statement.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/channel_info.h"

void Compiler::compileFunction(Symbol* node) {
    const int32_t start = program->label();
    variableTable->addConstant(start);
    node->returnLink = static_cast<int32_t>(variableTable->size()) - node->getAbsoluteOffset();
    variableTable->addStatic("return", std::numeric_limits<int32_t>::min(),
                             std::numeric_limits<int32_t>::max());
    Symbol* result = node->firstChild.get();
    for (Symbol* child = result ? result->nextSibling.get() : nullptr; child != nullptr;
         child = child->nextSibling.get()) {
        if (child->declaration == nullptr) child->parameter = true;
        addStaticVariables(child->name, child);
    }

    auto* function = static_cast<QAMO::function_t*>(node->declaration);
    Symbol* outer = scope;
    scope = node;
    activeFunctions.push_back(node);
    try {
        if (function != nullptr && function->body != nullptr) function->body->accept(this);
    } catch (...) {
        activeFunctions.pop_back();
        scope = outer;
        throw;
    }
    activeFunctions.pop_back();
    scope = outer;
    // Every function ends in a return, also where the body surely returns.
    program->emit(QAMO::position_t(), Operation::RETURN);
}

int32_t Compiler::setChannelPriority(int32_t id, const QAMO::type_t& type, int32_t level) {
    if (!type.is(QAMO::ARRAY)) {
        const uint32_t position = static_cast<uint32_t>(id < 0 ? -int64_t{id} : id) - 1;
        if (position < ChannelInfo::size()) ChannelInfo::at(position).priority = level;
        return id + 1;
    }
    auto [lowerBound, upperBound] = type.getArraySize().getRange();
    const int64_t lower = evaluateConstant(lowerBound);
    const int64_t upper = evaluateConstant(upperBound);
    const QAMO::type_t element = type.getSub(0);
    for (int64_t i = lower; i <= upper; ++i) id = setChannelPriority(id, element, level);
    return id;
}
