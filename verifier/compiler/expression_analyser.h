#ifndef TESSEL_VERIFIER_COMPILER_EXPRESSION_ANALYSER_H
#define TESSEL_VERIFIER_COMPILER_EXPRESSION_ANALYSER_H

// Static questions about expressions of the parsed model, asked in the
// compiler's current scope: which scope-tree node a reference names, which
// interval an expression's values lie in, which cells a reference may
// denote, which cells evaluating an expression may read and which it
// certainly writes.
//
// The intervals are sound: every value the compiled code can produce lies in
// the interval given. Where no interval can be given, UndefinedRangeException
// (a CompileError at the expression) is raised.

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "base/object.h"
#include "model/expression.h"
#include "model/range.h"
#include "model/type.h"
#include "verifier/compiler/cell.h"
#include "verifier/compiler/constant_evaluator.h"
#include "verifier/compiler/symbol.h"

class ExpressionAnalyser : public base::Object {
  public:
    // The compiler is not counted: it holds the analyser.
    explicit ExpressionAnalyser(ConstantEvaluator& compiler) : compiler(compiler) {}

    // The node from which names are looked up; the compiler keeps it equal
    // to its own current scope.
    void setScope(Symbol* node) { scope = node; }
    Symbol* getScope() const { return scope; }

    // The node describing what a reference names; null when there is none.
    Symbol* getSymbol(const QAMO::expression_t& expression) const;
    QAMO::range_t valueRange(const QAMO::expression_t& expression);
    // The interval of the storage a reference names.
    QAMO::range_t referenceRange(const QAMO::expression_t& expression);
    QAMO::range_t typeRange(const QAMO::type_t& type);

    // Adds every cell the expression may denote.
    void collectPossibleIndex(const QAMO::expression_t& expression, CellSet& cells);
    // Adds the addresses evaluating the expression may read, except those of
    // the cells the expression itself denotes.
    void readSet(const QAMO::expression_t& expression, std::set<int32_t>& addresses);
    // Adds the addresses evaluating the expression certainly writes.
    void writeSet(const QAMO::expression_t& expression, std::set<int32_t>& addresses);
    // The cell of a reference that can denote exactly one.
    std::optional<Cell> singleCell(const QAMO::expression_t& expression);

  private:
    // typeRange, its failure reported at the expression when the type has
    // no position.
    QAMO::range_t typeRangeOf(const QAMO::type_t& type, const QAMO::expression_t& expression);
    // Reference parameter bound to an argument that denotes storage, or a
    // value parameter bound to a value.
    static bool isBound(const Symbol* node);
    // Values of the selected part of a constant, appended to `values`;
    // answers the node describing that part.
    Symbol* constantValues(const QAMO::expression_t& expression, std::vector<int32_t>& values);
    // The range of a form that valueRange does not follow as a chain.
    QAMO::range_t formRange(const QAMO::expression_t& expression);
    QAMO::range_t binaryRange(QAMO::kind_t kind, const QAMO::expression_t& expression,
                              const QAMO::expression_t& left, const QAMO::expression_t& right);
    // The interval of a form whose values are truth values, [0,1] when its
    // operands have none.
    template <typename Rule>
    QAMO::range_t truthValued(Rule rule);
    void addAddresses(const QAMO::expression_t& expression, std::set<int32_t>& addresses);
    // Every name the expression reads is in scope and a constant, a
    // function or a parameter: the compiler can evaluate it.
    bool isConstantHere(const QAMO::expression_t& expression) const;
    // The values a bound expression that cannot be evaluated may take; all
    // values when it has no interval.
    QAMO::range_t boundValues(const QAMO::expression_t& bound);

    ConstantEvaluator& compiler;
    Symbol* scope = nullptr;
};

#endif
