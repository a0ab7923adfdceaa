#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "model/kind.h"
#include "model/position.h"
#include "model/symbol.h"
#include "model/type.h"

namespace QAMO {

struct function_t;

/// A counted handle on an expression node: a kind, a position, a value (the constant
/// of a CONSTANT, the field of a DOT, the direction of a SYNC, the operand count of a
/// LIST or FUNCALL), the symbol of an IDENTIFIER, a type and the sub-expressions.
/// The null handle is the empty expression.  Nodes are shared and mutable: a new
/// type or a replaced sub-expression is seen by every holder.
class expression_t {
  public:
    struct node_t;

    expression_t() noexcept : data(nullptr) {}
    expression_t(const expression_t& other) noexcept;
    expression_t(expression_t&& other) noexcept : data(other.data) { other.data = nullptr; }
    expression_t& operator=(const expression_t& other) noexcept;
    expression_t& operator=(expression_t&& other) noexcept;
    ~expression_t();

    /// Node identity.
    bool operator==(const expression_t& other) const { return data == other.data; }
    bool operator!=(const expression_t& other) const { return data != other.data; }
    /// Order of creation; false when either side is empty.
    bool operator<(const expression_t& other) const;

    // Factories: the handles given are shared, not copied.
    static expression_t createConstant(int32_t value, position_t position = position_t());
    static expression_t createIdentifier(const symbol_t& symbol,
                                         position_t position = position_t());
    static expression_t createUnary(kind_t kind, const expression_t& operand,
                                    position_t position = position_t(),
                                    const type_t& type = type_t());
    static expression_t createBinary(kind_t kind, const expression_t& left,
                                     const expression_t& right, position_t position = position_t(),
                                     const type_t& type = type_t());
    static expression_t createTernary(kind_t kind, const expression_t& first,
                                      const expression_t& second, const expression_t& third,
                                      position_t position = position_t(),
                                      const type_t& type = type_t());
    static expression_t createDot(const expression_t& operand, int32_t index,
                                  position_t position = position_t(),
                                  const type_t& type = type_t());
    static expression_t createSync(const expression_t& channel, int32_t direction,
                                   position_t position = position_t());
    static expression_t createDeadlock(position_t position = position_t());
    static expression_t createNary(kind_t kind, const std::vector<expression_t>& operands,
                                   position_t position = position_t(),
                                   const type_t& type = type_t());
    /// The same, taking the operands over: no operand node is touched, which
    /// matters for lists of a million elements.
    static expression_t createNary(kind_t kind, std::vector<expression_t>&& operands,
                                   position_t position = position_t(),
                                   const type_t& type = type_t());

    bool empty() const { return data == nullptr; }
    /// The number of sub-expressions; 0 for the empty expression.
    uint32_t getSize() const;

    // These need a non-empty expression.
    kind_t getKind() const;
    position_t& getPosition();
    const position_t& getPosition() const;
    type_t getType() const;
    void setType(const type_t& type);
    int32_t getValue() const;
    int32_t getIndex() const;
    int32_t getSync() const;
    /// Sub-expression i, assignable (the change is seen by every holder).
    expression_t& operator[](uint32_t i);
    const expression_t& operator[](uint32_t i) const;
    expression_t get(uint32_t i) const;

    /// The symbol the expression denotes as an lvalue; null when none.
    symbol_t getSymbol() const;
    /// For a member of a process (P.v, Q(1).v), the member's symbol in the
    /// frame of the process's template; null for any other expression.
    symbol_t getProcessMember() const;

    /// Structural equality of kind, value, symbol and sub-expressions (types and
    /// positions are ignored).
    bool equal(const expression_t& other) const;
    /// A new node sharing this node's sub-expressions, type and symbol.
    expression_t clone() const;
    /// A copy with every identifier of `symbol` replaced by `replacement`; inner
    /// nodes are copied, unreplaced leaves shared.
    expression_t subst(const symbol_t& symbol, const expression_t& replacement) const;
    /// The same, with each replaced identifier's replacement made from it.
    expression_t subst(
        const symbol_t& symbol,
        const std::function<expression_t(const expression_t& identifier)>& replacement) const;

    void collectLvalueSymbols(std::set<symbol_t>& symbols) const;
    /// What the expression reads: every identifier's symbol, and for each call
    /// the variables the called function reads (`function_t::collectDependencies`).
    void collectDependencies(std::set<symbol_t>& symbols) const;
    /// What evaluating the expression may read the value of: as
    /// `collectDependencies`, but storage that a plain assignment only
    /// overwrites is not read (the identifier at the base of its left value;
    /// the indices and conditions there are), and for each call what the
    /// functions it reaches read (`function_t::reads`). Functions themselves
    /// are left out.
    void collectReads(std::set<symbol_t>& symbols) const;
    /// The same without what the called functions read.
    void collectOwnReads(std::set<symbol_t>& symbols) const;
    /// What the expression may write: the left values of assignments,
    /// increments and decrements and of non-constant reference arguments, and
    /// for each call what the called function writes.  A left value that is a
    /// process's member counts as the member, not as the process.
    void collectChanges(std::set<symbol_t>& symbols) const;

    using SymbolTest = std::function<bool(const symbol_t&)>;
    using FunctionTest = std::function<bool(const function_t&)>;
    /// True as soon as `written` holds for a symbol the expression itself may
    /// write (as `collectChanges` finds them) or `called` for a function it
    /// calls; what the function does is left to `called`.
    bool findChange(const SymbolTest& written, const FunctionTest& called) const;
    /// True as soon as `read` holds for an identifier's symbol or `called` for
    /// a function the expression calls.
    bool findDependency(const SymbolTest& read, const FunctionTest& called) const;
    bool isReferenceTo(const std::set<symbol_t>& symbols) const;
    bool dependsOn(const std::set<symbol_t>& symbols) const;
    bool changes(const std::set<symbol_t>& symbols) const;

    /// The text form; with `oldSyntax` an assignment prints " := ".  Throws
    /// std::runtime_error("Strange expression") for a node of an unknown kind.
    std::string toString(bool oldSyntax = false) const;

    /// Binding strength of a kind; throws std::runtime_error("Strange expression")
    /// for a code that is not an expression kind.
    static int precedence(kind_t kind);
    int precedence() const { return precedence(getKind()); }

  private:
    explicit expression_t(node_t* node) noexcept : data(node) {}
    static expression_t make(kind_t kind, position_t position, uint32_t size);
    void appendText(std::string& out, bool oldSyntax) const;

    node_t* data;
};

std::ostream& operator<<(std::ostream& out, const expression_t& expression);

}  // namespace QAMO
