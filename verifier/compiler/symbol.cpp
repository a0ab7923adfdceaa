#include "verifier/compiler/symbol.h"

#include <iostream>
#include <utility>

#include "model/declarations.h"
#include "model/frame.h"
#include "model/instance.h"
#include "model/statement.h"
#include "model/template.h"

namespace {

uint64_t nextSerial = 0;

// Whether a value of the type holds integers, by the node's own kind.
bool containsIntegers(const QAMO::type_t& type) {
    switch (type.getKind()) {
        case QAMO::TYPE_INT:
        case QAMO::TYPE_BOOL:
            return true;
        case QAMO::TYPE_STRUCT:
            for (uint32_t i = 0; i < type.size(); ++i) {
                if (containsIntegers(type[i])) return true;
            }
            return false;
        case QAMO::TYPE_PROCESS:
        case QAMO::TYPE_PROCESS_SET:
        case QAMO::TYPE_INSTANCE:
        case QAMO::TYPE_FUNCTION:
            return false;
        default:
            return type.size() > 0 && containsIntegers(type[0]);
    }
}

// The type without its reference; prefixes above it are rebuilt.
QAMO::type_t stripReference(const QAMO::type_t& type) {
    if (type.getKind() == QAMO::TYPE_REF) return stripReference(type[0]);
    if (!type.isPrefix() || type.size() == 0) return type;
    return stripReference(type[0]).createPrefix(type.getKind(), QAMO::position_t(0, UINT32_MAX));
}

}  // namespace

Symbol::Symbol() : serial(nextSerial++) {}

Symbol::~Symbol() {
    // Siblings are released one by one, so that a long list of declarations
    // does not recurse once per sibling.
    base::Ref<Symbol> next = std::move(nextSibling);
    while (next && next->getReferenceCount() == 1) {
        base::Ref<Symbol> after = std::move(next->nextSibling);
        next = std::move(after);
    }
    next = nullptr;
    firstChild = nullptr;
    symbol = QAMO::symbol_t();
    initialiser = QAMO::expression_t();
    type = QAMO::type_t();
    name.clear();
}

Symbol* Symbol::addChild(const std::string& childName, const QAMO::type_t& childType) {
    base::Ref<Symbol> child(new Symbol());
    child->parent = this;
    child->type = childType;
    child->name = childName;
    if (lastChild == nullptr) {
        firstChild = child;
    } else {
        lastChild->nextSibling = child;
    }
    lastChild = child.get();
    return child.get();
}

Symbol* Symbol::addDeclaration(const std::string& declaredName, const QAMO::type_t& declaredType,
                               void* record) {
    Symbol* node = nullptr;
    if (declaredType.is(QAMO::TYPE_REF)) {
        node = addChild(declaredName, declaredType);
        node->reference = true;
        node->addDeclaration(declaredName, stripReference(declaredType), nullptr);
        node->declaration = record;
    } else if (declaredType.isIntegral() || declaredType.is(QAMO::TYPE_CLOCK) ||
               declaredType.is(QAMO::TYPE_CHANNEL) || declaredType.is(QAMO::TYPE_LOCATION) ||
               declaredType.is(QAMO::TYPE_SCALAR) || declaredType.is(QAMO::TYPE_COST)) {
        node = addChild(declaredName, declaredType);
        node->declaration = record;
    } else if (declaredType.is(QAMO::ARRAY)) {
        node = addChild(declaredName, declaredType);
        node->declaration = record;
        node->addDeclaration("", declaredType.getSub(0), record);
    } else if (declaredType.is(QAMO::TYPE_STRUCT)) {
        node = addChild(declaredName, declaredType);
        node->declaration = record;
        for (uint32_t i = 0; i < declaredType.getRecordSize(); ++i) {
            Symbol* field = node->addDeclaration(declaredType.getRecordLabel(i),
                                                 declaredType.getSub(i), nullptr);
            if (field != nullptr) field->index = static_cast<int32_t>(i);
        }
    } else if (declaredType.is(QAMO::TYPE_PROCESS) || declaredType.is(QAMO::TYPE_PROCESS_SET)) {
        auto* instance = static_cast<QAMO::instance_t*>(record);
        node = addChild(declaredName, declaredType);
        node->declaration = record;
        Symbol* level = node;
        for (int32_t free = 0; free < instance->unboundCount; ++free) {
            level = level->addChild(declaredName, declaredType);
            level->declaration = record;
        }
        const QAMO::frame_t& parameters = instance->parameters;
        for (uint32_t i = 0; i < parameters.getSize(); ++i) {
            const QAMO::symbol_t p = parameters[i];
            Symbol* child = level->addDeclaration(p.getName(), p.getType(), p.getData());
            if (child == nullptr) continue;
            child->index = static_cast<int32_t>(i);
            child->symbol = p;
            child->parameter = true;
            child->initialised = true;
            // A parameter without an argument gets an empty entry.
            child->initialiser = instance->bindings[p];
        }
        const QAMO::template_t* templ = instance->templateRecord;
        if (templ != nullptr) {
            const QAMO::frame_t& locals = templ->frame;
            const uint32_t own = templ->parameters.getSize();
            for (uint32_t i = own; i < locals.getSize(); ++i) {
                const QAMO::symbol_t s = locals[i];
                Symbol* child = level->addDeclaration(s.getName(), s.getType(), s.getData());
                if (child == nullptr) continue;
                child->index = static_cast<int32_t>(i);
                child->symbol = s;
                child->parameter = false;
            }
        }
    } else if (declaredType.is(QAMO::TYPE_FUNCTION)) {
        auto* function = static_cast<QAMO::function_t*>(record);
        node = addChild(declaredName, declaredType);
        node->declaration = record;
        node->addDeclaration("return value", declaredType.getSub(0), nullptr);
        if (function != nullptr && function->body != nullptr) function->body->accept(node);
    } else if (declaredType.is(QAMO::TYPE_VOID)) {
        addChild(declaredName, declaredType);
        return nullptr;
    } else {
        return nullptr;
    }

    if (node->declaration != nullptr && containsIntegers(declaredType)) {
        node->initialised = true;
        node->initialiser = static_cast<QAMO::variable_t*>(node->declaration)->initialiser;
    }
    return node;
}

void Symbol::addFrame(const QAMO::frame_t& frame) {
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        const QAMO::symbol_t s = frame[i];
        Symbol* node = addDeclaration(s.getName(), s.getType(), s.getData());
        if (node == nullptr) continue;
        node->index = static_cast<int32_t>(i);
        node->symbol = s;
    }
}

Symbol* Symbol::lookup(const QAMO::symbol_t& wanted) {
    for (Symbol* scope = this; scope != nullptr; scope = scope->parent) {
        for (Symbol* child = scope->firstChild.get(); child != nullptr;
             child = child->nextSibling.get()) {
            if (child->symbol == wanted) return child;
        }
    }
    return nullptr;
}

Symbol* Symbol::findField(int32_t i) {
    for (Symbol* child = firstChild.get(); child != nullptr; child = child->nextSibling.get()) {
        if (child->index == i) return child;
    }
    return nullptr;
}

int32_t Symbol::getAbsoluteOffset() const {
    int32_t absolute = 0;
    for (const Symbol* node = this; node != nullptr; node = node->parent) absolute += node->offset;
    return absolute;
}

void Symbol::setAbsoluteOffset(int32_t absolute) {
    offset = parent == nullptr ? absolute : absolute - parent->getAbsoluteOffset();
}

void Symbol::print(const std::string& indent) {
    std::cout << indent << "name: '" << name << "'"
              << ", array: " << lower << " to " << upper << ", size: " << size
              << ", offset: " << offset << ", ref: " << (reference ? 1 : 0)
              << ", type: " << type.toString() << std::endl;
    const std::string inner = indent + "    ";
    for (Symbol* child = firstChild.get(); child != nullptr; child = child->nextSibling.get()) {
        child->print(inner);
    }
}

int32_t Symbol::visitBlockStatement(QAMO::BlockStatement* block) {
    addFrame(block->frame);
    return AbstractStatementVisitor::visitBlockStatement(block);
}

int32_t Symbol::visitIterationStatement(QAMO::IterationStatement* iteration) {
    Symbol* node =
        addDeclaration(iteration->variable.getName(), iteration->variable.getType(), nullptr);
    if (node != nullptr) node->symbol = iteration->variable;
    return AbstractStatementVisitor::visitIterationStatement(iteration);
}
