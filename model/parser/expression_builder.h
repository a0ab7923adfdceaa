#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "model/expression.h"
#include "model/frame.h"
#include "model/parser/abstract_builder.h"
#include "model/symbol.h"
#include "model/type.h"

namespace QAMO {

class TimedAutomataSystem;
struct template_t;
struct variable_t;

/// The builder of types and expressions: completed types and expressions wait on
/// two operand stacks until the operation that consumes them, names resolve
/// against a stack of scopes whose bottom is the system's global frame, and
/// errors, warnings and line positions go to the system.  Alone it parses an
/// isolated expression; the system builder and the property builder derive from
/// it and add declarations, automata and properties.
class ExpressionBuilder : public AbstractBuilder {
  public:
    /// The expression operand stack; the top is the last element.
    class ExpressionFragments {
      public:
        expression_t& operator[](size_t i) { return data[i]; }
        const expression_t& operator[](size_t i) const { return data[i]; }
        size_t size() const { return data.size(); }
        bool empty() const { return data.empty(); }
        expression_t& back();
        const expression_t& back() const;
        void push(const expression_t& expression) { data.push_back(expression); }
        /// Removes the top `n` expressions.
        void pop(size_t n = 1);
        std::vector<expression_t>::const_iterator begin() const { return data.begin(); }
        std::vector<expression_t>::const_iterator end() const { return data.end(); }

      private:
        std::vector<expression_t> data;
    };

    explicit ExpressionBuilder(TimedAutomataSystem* system);
    ~ExpressionBuilder() override;

    /// The expression stack; after an isolated expression was parsed, its last
    /// element is the result.
    ExpressionFragments& getExpressions() { return fragments; }

    void addPosition(uint32_t position, uint32_t offset, uint32_t line,
                     const std::string& path) override;
    void handleError(const std::string& message) override;
    void handleWarning(const std::string& message) override;
    bool isType(const char* name) override;
    bool isLocation(const char* name) override;
    virtual bool isPropertyBuilder() { return false; }

    void typeDuplicate() override;
    void typePop() override;
    void typeBool(uint32_t prefix) override;
    void typeInt(uint32_t prefix) override;
    void typeBoundedInt(uint32_t prefix) override;
    void typeChannel(uint32_t prefix) override;
    void typeClock() override;
    void typeVoid() override;
    void typeScalar(uint32_t prefix) override;
    void typeName(uint32_t prefix, const char* name) override;

    void exprFalse() override;
    void exprTrue() override;
    void exprId(const char* name) override;
    void exprNar(int32_t value) override;
    void exprCallBegin() override;
    void exprCallEnd(int32_t argumentCount) override;
    void exprArray() override;
    void exprPostIncrement() override;
    void exprPreIncrement() override;
    void exprPostDecrement() override;
    void exprPreDecrement() override;
    void exprAssignment(kind_t op) override;
    void exprUnary(kind_t op) override;
    void exprBinary(kind_t op) override;
    void exprInlineIf() override;
    void exprComma() override;
    void exprDot(const char* name) override;
    void exprDeadlock() override;
    void exprForAllBegin(const char* name) override;
    void exprForAllEnd(const char* name) override;
    void exprExistsBegin(const char* name) override;
    void exprExistsEnd(const char* name) override;

    void abandon(OpenConstruct construct) override;
    uint32_t expressionDepth() const override { return static_cast<uint32_t>(fragments.size()); }
    void dropExpressions(uint32_t count) override;

  protected:
    expression_t makeConstant(int32_t value) const;
    type_t applyPrefix(uint32_t prefix, const type_t& type) const;
    /// `type` when it nests no deeper than the limit; otherwise a plain integer
    /// range in its place, and (the first time) an error at the current position.
    type_t withinNestingLimit(type_t type);
    bool resolve(const std::string& name, symbol_t& symbol) const;
    void pushFrame(const frame_t& frame);
    void popFrame();
    /// Closes every scope opened above `depth` (the global frame always stays).
    void restoreFrames(size_t depth);

    /// Removes and returns the top of a stack; an empty stack is a defect of the
    /// caller (std::logic_error), never undefined behaviour.
    expression_t popExpression();
    type_t popType();
    type_t& topType();

    /// Adds to `symbols` the symbols `expression` reads and, for each variable
    /// among them that is not yet there, the symbols its initialiser reads, for
    /// each function the symbols its body reads, and so on.
    static void addDependencies(std::set<symbol_t>& symbols, const expression_t& expression);
    /// The variable record that declared `symbol`, or null when it is no variable.
    static variable_t* variableOf(const symbol_t& symbol);

    ExpressionFragments fragments;
    std::vector<type_t> typeFragments;
    std::deque<frame_t> frames;
    TimedAutomataSystem* system;
    template_t* currentTemplate = nullptr;
    int32_t scalarCount = 0;
    bool nestingRefused = false;

  private:
    void quantifierBegin(const char* name);
    void quantifierEnd(kind_t kind);
};

}  // namespace QAMO
