#ifndef TESSEL_VERIFIER_COMPILER_SYMBOL_H
#define TESSEL_VERIFIER_COMPILER_SYMBOL_H

// The compiler's scope tree. The root stands for the global declarations;
// its children for declared names (variables, processes, functions); deeper
// nodes mirror the structure of each value (record fields, array elements,
// the value behind a reference, the parameters and locals of a process or
// function). Each node records where its value starts (an offset relative
// to its parent) and how many variable-table cells it spans (its size), so
// that names, fields and elements become cell indices.
//
// The tree is also the notion of scope: a model symbol is resolved among
// the children of the current scope, then of each enclosing scope up to the
// root, by the identity of the symbol, never by its name.
//
// A node owns its first child and its next sibling through counted
// references; the parent pointer is not counted, so the root owns the tree.

#include <cstdint>
#include <string>

#include "base/object.h"
#include "model/abstract_statement_visitor.h"
#include "model/expression.h"
#include "model/symbol.h"
#include "model/type.h"

class Symbol : public base::Object, public QAMO::AbstractStatementVisitor {
  public:
    Symbol();
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;
    ~Symbol() override;

    // Appends a new node named `name` of type `type` to the children and
    // returns it (the children list holds it).
    Symbol* addChild(const std::string& name, const QAMO::type_t& type);
    // Builds the subtree of one declared name below this node; null for
    // types the tree does not represent (and for void, which still gets a
    // child).
    Symbol* addDeclaration(const std::string& name, const QAMO::type_t& type, void* declaration);
    // addDeclaration for every symbol of the frame, in order; the resulting
    // nodes get the symbol and its position in the frame.
    void addFrame(const QAMO::frame_t& frame);
    // The node of `symbol` among the children of this node, then of each
    // enclosing node; null when none has it.
    Symbol* lookup(const QAMO::symbol_t& symbol);
    // The first child whose `index` is i (record fields).
    Symbol* findField(int32_t i);
    int32_t getAbsoluteOffset() const;
    void setAbsoluteOffset(int32_t absolute);
    // Writes the subtree to standard output, one line per node, children
    // indented by four more blanks.
    void print(const std::string& indent);

    // Add the block's locals, and an iteration's variable, while a function
    // body is walked.
    int32_t visitBlockStatement(QAMO::BlockStatement* block) override;
    int32_t visitIterationStatement(QAMO::IterationStatement* iteration) override;

    // Creation order, for ordered sets of nodes that iterate the same in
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
    // Holds integer data and has an initialiser source.
    bool initialised = false;
    bool parameter = false;
    bool reference = false;
    // Index range of an array, or of one level of a process set.
    int32_t lower = 0;
    int32_t upper = 0;
    // Function nodes: the cell index of the frame's return link.
    int32_t frameBase = 0;
    // Cells the value spans.
    int32_t size = 0;
    // Position in its frame, or the field's number in its record.
    int32_t index = 0;
    // The model symbol the node stands for; the key of lookup.
    QAMO::symbol_t symbol;
    // Relative to the parent's absolute offset.
    int32_t offset = 0;
    // The declaring record (variable_t, function_t, location_t, instance_t)
    // or null.
    void* declaration = nullptr;
    base::Ref<Symbol> firstChild;
    base::Ref<Symbol> nextSibling;
    Symbol* parent = nullptr;

  private:
    uint64_t serial;
    // The end of the children list, so that appending does not walk it.
    Symbol* lastChild = nullptr;
};

using SymbolRef = base::Ref<Symbol>;

#endif
