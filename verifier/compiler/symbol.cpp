/*
 * Grows the scope tree from the model's declarations and answers look-ups in it. addDeclaration
 * recurses over a type to mirror the value's shape, and walks a function's body with the
 * function's node as the visitor, so that blocks and iterations add their names to that same node.
 * Children are appended at the end and get their symbol and index from the caller after
 * addDeclaration returns; the look-up indexes depend on both. Offsets are relative to the parent,
 * so an absolute one is summed along the path to the root.
 */
#include "verifier/compiler/symbol.h"

#include <iostream>
#include <set>
#include <utility>

#include "model/declarations.h"
#include "model/instance.h"
#include "model/statement.h"
#include "model/template.h"

namespace {

// Shared by all trees and never reset; the plain increment needs nodes to be made on one thread at
// a time.
uint64_t nextSerial = 0;

// Below this many children a scope is searched in order: an index would
// cost more than it saves.
constexpr uint32_t kIndexedChildren = 16;

// The type with every reference node dropped; prefixes above one are kept.
QAMO::type_t stripReference(const QAMO::type_t& type) {
    if (type.getKind() == QAMO::TYPE_REF) {
        return type.size() > 0 ? stripReference(type[0]) : QAMO::type_t();
    }
    if (!type.isPrefix() || type.size() == 0) return type;
    // Rebuilds the prefix around the stripped type: a prefix P over a reference to T becomes P
    // over T.
    return stripReference(type[0]).createPrefix(type.getKind(), QAMO::position_t());
}

// Whether a value of the type holds integer data, judged by the node's own
// kind: clocks, channels, locations and scalar-set values do not.
bool containsIntegers(const QAMO::type_t& type) {
    switch (type.getKind()) {
        case QAMO::TYPE_INT:
        case QAMO::TYPE_BOOL:
            return true;
        case QAMO::TYPE_STRUCT:
            // Any field may decide: a record of a clock and then an int counts as integer data.
            for (uint32_t i = 0; i < type.size(); ++i) {
                if (containsIntegers(type[i])) return true;
            }
            return false;
        // Besides holding no integers themselves, these kinds are declared by records other than
        // variable_t, and this answer keeps addDeclaration from casting them to it.
        case QAMO::TYPE_PROCESS:
        case QAMO::TYPE_PROCESS_SET:
        case QAMO::TYPE_INSTANCE:
        case QAMO::TYPE_FUNCTION:
            return false;
        default:
            return type.size() > 0 && containsIntegers(type[0]);
    }
}

}  // namespace

Symbol::Symbol() : serial(nextSerial++) {}

Symbol::~Symbol() {
    // A long sibling list is released one by one rather than by recursion.
    base::Ref<Symbol> next = std::move(nextSibling);
    // A count of one means that only this loop holds the node. Its sibling is detached first, so
    // its own destructor finds no list to follow. A node also held elsewhere ends the loop and
    // keeps its tail.
    while (next && next->getReferenceCount() == 1) {
        base::Ref<Symbol> after = std::move(next->nextSibling);
        next = std::move(after);
    }
}

// The link from the parent or the previous sibling owns the new node; the returned pointer is not
// counted and lasts as long as that link.
Symbol* Symbol::addChild(const std::string& childName, const QAMO::type_t& childType) {
    Symbol* child = new Symbol();
    if (lastChild == nullptr) {
        firstChild = child;
    } else {
        lastChild->nextSibling = child;
    }
    lastChild = child;
    ++childCount;
    child->parent = this;
    child->type = childType;
    child->name = childName;
    return child;
}

Symbol* Symbol::addDeclaration(const std::string& declName, const QAMO::type_t& declType,
                               void* record) {
    Symbol* node = nullptr;
    // A reference takes two nodes: the outer one with the declared type and the record, and a
    // child of the same name for the value behind it. The child gets no record, so it is not
    // marked initialised.
    if (declType.is(QAMO::TYPE_REF)) {
        node = addChild(declName, declType);
        node->reference = true;
        node->addDeclaration(declName, stripReference(declType), nullptr);
        node->declaration = record;
    } else if (declType.isIntegral() || declType.is(QAMO::TYPE_CLOCK) ||
               declType.is(QAMO::TYPE_CHANNEL) || declType.is(QAMO::TYPE_LOCATION) ||
               declType.is(QAMO::TYPE_SCALAR) || declType.is(QAMO::TYPE_COST)) {
        node = addChild(declName, declType);
        node->declaration = record;
    } else if (declType.is(QAMO::ARRAY)) {
        // One child stands for all elements: an int[3][4] makes three nodes, not twelve. The
        // record is passed down, so each level carries the initialiser of the whole array.
        node = addChild(declName, declType);
        node->declaration = record;
        node->addDeclaration("", declType.getSub(0), record);
    } else if (declType.is(QAMO::TYPE_STRUCT)) {
        node = addChild(declName, declType);
        node->declaration = record;
        const uint32_t fields = declType.getRecordSize();
        for (uint32_t i = 0; i < fields; ++i) {
            Symbol* field =
                node->addDeclaration(declType.getRecordLabel(i), declType.getSub(i), nullptr);
            // Numbered by position in the type, so a field without a node does not shift the later
            // ones.
            if (field != nullptr) field->index = static_cast<int32_t>(i);
        }
    } else if (declType.is(QAMO::TYPE_PROCESS) || declType.is(QAMO::TYPE_PROCESS_SET)) {
        // The record is read without a null test, so a process must come with its instance_t.
        auto* instance = static_cast<QAMO::instance_t*>(record);
        node = addChild(declName, declType);
        node->declaration = record;
        Symbol* level = node;
        // One nested level per unbound parameter: with two, the parameters and locals hang from
        // the third node, and a look-up has to start there to find them.
        for (int32_t k = 0; k < instance->unboundCount; ++k) {
            level = level->addChild(declName, declType);
            level->declaration = record;
        }
        const QAMO::frame_t& parameters = instance->parameters;
        const uint32_t count = parameters.isNull() ? 0 : parameters.getSize();
        const QAMO::template_t* templ = instance->templateRecord;
        // What the template's updates may write, gathered once an unbound
        // value parameter asks.
        std::set<QAMO::symbol_t> written;
        bool writesGathered = false;
        for (uint32_t i = 0; i < count; ++i) {
            QAMO::symbol_t p = parameters[i];
            Symbol* child = level->addDeclaration(p.getName(), p.getType(), p.getData());
            // The mapping gains an empty entry for a parameter it does not bind.
            QAMO::expression_t& argument = instance->bindings[p];
            if (child == nullptr) continue;
            child->index = static_cast<int32_t>(i);
            child->symbol = p;
            child->parameter = true;
            // Replaces what addDeclaration took from the parameter's own record. The flag is set
            // even for an unbound parameter, whose initialiser is then an empty expression.
            child->initialised = true;
            child->initialiser = argument;
            // For references and constants, written stays false without walking the edges; the
            // other parameters of an instance share one walk.
            if (!child->reference && !p.getType().is(QAMO::CONSTANT) && templ != nullptr) {
                if (!writesGathered) {
                    for (const QAMO::edge_t& edge : templ->edges) {
                        edge.assignment.collectChanges(written);
                    }
                    writesGathered = true;
                }
                child->written = written.count(p) > 0;
            }
        }
        if (templ != nullptr && !templ->frame.isNull()) {
            // The template's frame starts with its parameters, which were added above. With two
            // parameters in a frame of five symbols, this adds numbers 2, 3 and 4.
            const uint32_t own = templ->parameters.isNull() ? 0 : templ->parameters.getSize();
            for (uint32_t i = own; i < templ->frame.getSize(); ++i) {
                QAMO::symbol_t s = templ->frame[i];
                Symbol* child = level->addDeclaration(s.getName(), s.getType(), s.getData());
                if (child == nullptr) continue;
                child->index = static_cast<int32_t>(i);
                child->symbol = s;
                child->parameter = false;
            }
        }
    } else if (declType.is(QAMO::TYPE_FUNCTION)) {
        node = addChild(declName, declType);
        node->declaration = record;
        // Added before the body is walked, so the result precedes the names declared in it.
        node->addDeclaration("return value", declType.getSub(0), nullptr);
        auto* function = static_cast<QAMO::function_t*>(record);
        if (function != nullptr && function->body != nullptr) function->body->accept(node);
    } else if (declType.is(QAMO::TYPE_VOID)) {
        // The child is added although null is returned, so a void function also has its "return
        // value" node in first place.
        addChild(declName, declType);
        return nullptr;
    } else {
        return nullptr;
    }
    // The type test guards the cast below: locations, processes and functions also have records,
    // but not of type variable_t.
    if (node->declaration != nullptr && containsIntegers(declType)) {
        node->initialised = true;
        node->initialiser = static_cast<QAMO::variable_t*>(node->declaration)->initialiser;
    }
    return node;
}

void Symbol::addFrame(const QAMO::frame_t& frame) {
    if (frame.isNull()) return;
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        QAMO::symbol_t s = frame[i];
        // A symbol without a node still uses up its position: if the second of three is a type
        // definition, the others get 0 and 2.
        Symbol* node = addDeclaration(s.getName(), s.getType(), s.getData());
        if (node != nullptr) {
            node->index = static_cast<int32_t>(i);
            node->symbol = s;
        }
    }
}

Symbol* Symbol::lookup(const QAMO::symbol_t& key) const {
    for (const Symbol* scope = this; scope != nullptr; scope = scope->parent) {
        if (Symbol* child = scope->findChild(&Symbol::symbol, key, scope->bySymbol)) return child;
    }
    return nullptr;
}

// Meant for records, whose children are numbered; a child never given a number has index 0 and
// would match that.
Symbol* Symbol::findField(int32_t i) const {
    return findChild(&Symbol::index, i, byIndex);
}

// Serves both keys. A long list is indexed on demand even though the method is const, so look-ups
// in one tree must not run concurrently.
template <typename Key>
Symbol* Symbol::findChild(Key Symbol::*field, const Key& key, ChildIndex<Key>& index) const {
    if (childCount < kIndexedChildren) {
        for (Symbol* child = firstChild.get(); child != nullptr; child = child->nextSibling.get()) {
            if (child->*field == key) return child;
        }
        return nullptr;
    }
    // Resumes after the last child indexed: if 20 are indexed and 3 are added, the next look-up
    // visits just those 3. A key changed after indexing would not be noticed.
    Symbol* next = index.last == nullptr ? firstChild.get() : index.last->nextSibling.get();
    for (; next != nullptr; next = next->nextSibling.get()) {
        // Keeps the first child of a repeated key, as the search in order does.
        index.children.try_emplace(next->*field, next);
        index.last = next;
    }
    const auto found = index.children.find(key);
    return found == index.children.end() ? nullptr : found->second;
}

int32_t Symbol::getAbsoluteOffset() const {
    int32_t absolute = 0;
    // Offsets of 10, 3 and 1 from the root down to this node give 14.
    for (const Symbol* node = this; node != nullptr; node = node->parent) absolute += node->offset;
    return absolute;
}

void Symbol::setAbsoluteOffset(int32_t absolute) {
    // The ancestors' offsets must be final by now: below a parent at 13, an absolute 14 is stored
    // as 1, and moving the parent later moves this node too.
    offset = parent == nullptr ? absolute : absolute - parent->getAbsoluteOffset();
}

void Symbol::print(const std::string& indent) const {
    print(std::cout, indent);
}

void Symbol::print(std::ostream& out, const std::string& indent) const {
    out << indent << "name: '" << name << "'"
        << ", array: " << lower << " to " << upper << ", size: " << size << ", offset: " << offset
        << ", ref: " << (reference ? 1 : 0) << ", type: " << type.toString() << std::endl;
    const std::string deeper = indent + "    ";
    for (Symbol* child = firstChild.get(); child != nullptr; child = child->nextSibling.get()) {
        child->print(out, deeper);
    }
}

int32_t Symbol::visitBlockStatement(QAMO::BlockStatement* block) {
    // Nested blocks reach this same node, so their locals become its direct children, told apart
    // by symbol rather than by depth.
    addFrame(block->frame);
    return AbstractStatementVisitor::visitBlockStatement(block);
}

int32_t Symbol::visitIterationStatement(QAMO::IterationStatement* iteration) {
    // Without a record the variable is not marked initialised. It is added before the body is
    // walked, so it precedes the names declared there.
    Symbol* node =
        addDeclaration(iteration->variable.getName(), iteration->variable.getType(), nullptr);
    if (node != nullptr) node->symbol = iteration->variable;
    return AbstractStatementVisitor::visitIterationStatement(iteration);
}
