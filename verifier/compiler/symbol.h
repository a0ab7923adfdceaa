#ifndef TESSEL_VERIFIER_COMPILER_SYMBOL_H
#define TESSEL_VERIFIER_COMPILER_SYMBOL_H

// The compiler's scope tree. The root stands for the global declarations;
// its children for declared names (variables, processes, functions); deeper
// nodes mirror the shape of each value (record fields, array elements, the
// value behind a reference, the parameters and locals of a process or
// function). Every node knows where its value starts, relative to its
// parent, and how many variable-table slots it spans, so that names, fields
// and elements turn into slot indices.
//
// A name is resolved by its model symbol (identity, never text) among the
// children of the current scope, then among those of each enclosing scope.
//
// A node owns its first child and its next sibling; the parent pointer is
// not counted, so releasing the root frees the whole tree.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/object.h"
#include "model/abstract_statement_visitor.h"
#include "model/expression.h"
#include "model/frame.h"
#include "model/symbol.h"
#include "model/type.h"

class Symbol : public base::Object, public QAMO::AbstractStatementVisitor {
  public:
    Symbol();
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;
    ~Symbol() override;

    // A new last child of this node.
    Symbol* addChild(const std::string& name, const QAMO::type_t& type);
    // The subtree of one declared name below this node; null for types the
    // tree does not represent (void, type definitions, templates).
    // `declaration` is the model record that declared the name, or null.
    Symbol* addDeclaration(const std::string& name, const QAMO::type_t& type, void* declaration);
    // One child per symbol of the frame, in frame order, each keyed by its
    // model symbol and numbered by its position.
    void addFrame(const QAMO::frame_t& frame);

    // The node of `key` among this node's children, then among those of each
    // ancestor; null when there is none.
    Symbol* lookup(const QAMO::symbol_t& key) const;
    // The first child numbered i (record fields).
    Symbol* findField(int32_t i) const;

    int32_t getAbsoluteOffset() const;
    void setAbsoluteOffset(int32_t absolute);

    // The subtree, one line per node, to standard output.
    void print(const std::string& indent) const;
    void print(std::ostream& out, const std::string& indent) const;

    // A block adds its local declarations; an iteration its variable. Other
    // statements are only walked.
    int32_t visitBlockStatement(QAMO::BlockStatement* block) override;
    int32_t visitIterationStatement(QAMO::IterationStatement* iteration) override;

    // Creation order, so that ordered sets of nodes iterate the same in
    // every run.
    uint64_t getSerial() const { return serial; }
    Symbol* getFirstChild() const { return firstChild.get(); }
    Symbol* getNextSibling() const { return nextSibling.get(); }

    // Declared name; empty for an array element, "return value" for a
    // function's result.
    std::string name;
    QAMO::type_t type;
    // The declaration's initialiser, or the argument bound to a parameter.
    QAMO::expression_t initialiser;
    // Integer data with an initialiser source.
    bool initialised = false;
    // A parameter of a process or function.
    bool parameter = false;
    // A process's value parameter that an update of its template may write:
    // it then holds more than its argument.
    bool written = false;
    bool reference = false;
    // Index range of an array, or of one level of a process set.
    int32_t lower = 0;
    int32_t upper = 0;
    // Functions only: the return link's distance from the entry slot. Not
    // an index: the tree holds a process set once, and a query's call seats
    // the set at the member it names, so only offsets relative to the
    // nodes hold for every member.
    int32_t returnLink = 0;
    // Slots spanned by the value.
    int32_t size = 0;
    // Position in the declaring frame, or field number in a record. Set
    // when the node is made, before any look-up among its siblings.
    int32_t index = 0;
    // The model symbol this node stands for; the key of lookup. Set when the
    // node is made, before any look-up among its siblings.
    QAMO::symbol_t symbol;
    // Relative to the parent's absolute offset.
    int32_t offset = 0;
    // The model record that declared the name (variable_t, function_t,
    // location_t or instance_t), or null.
    void* declaration = nullptr;
    base::Ref<Symbol> firstChild;
    base::Ref<Symbol> nextSibling;
    Symbol* parent = nullptr;

  private:
    // Children by a key of theirs, the first child of each key. A node with
    // many children (the global scope, a large template, a wide record)
    // answers look-ups from such an index, so resolving every name and
    // field of a model costs time linear in the model. Built on the first
    // look-up and extended by the children added after the last one indexed.
    template <typename Key>
    struct ChildIndex {
        std::unordered_map<Key, Symbol*> children;
        const Symbol* last = nullptr;
    };

    // This node's first child whose `field` is `key`.
    template <typename Key>
    Symbol* findChild(Key Symbol::*field, const Key& key, ChildIndex<Key>& index) const;

    uint64_t serial;
    // Where addChild appends.
    Symbol* lastChild = nullptr;
    uint32_t childCount = 0;
    mutable ChildIndex<QAMO::symbol_t> bySymbol;
    mutable ChildIndex<int32_t> byIndex;
};

using SymbolRef = base::Ref<Symbol>;

#endif
