#pragma once

#include <cstdint>
#include <string>

#include "model/abstract_statement_visitor.h"
#include "model/expression.h"
#include "model/system_visitor.h"
#include "model/timed_automata_system.h"
#include "model/type.h"
#include "model/typechecker/compile_time_computable_values.h"
#include "model/typechecker/function_effects.h"
#include "model/typechecker/persistent_variables.h"
#include "model/typechecker/type_predicates.h"

namespace QAMO {

/// Checks a parsed model against the typing rules of the model language.
///
/// Every expression gets its type (int and bool for data, clock and diff for
/// clock values, invariant, guard and constraint for clock conditions); declared
/// types, initialisers, guards, invariants, synchronisations, updates, function
/// bodies, instantiations, processes, channel priorities and progress measures
/// are checked, and every problem is recorded as a positioned error (or warning)
/// in the model's own lists.  A model error never ends the check, so one run
/// yields the complete list.
///
/// The check changes the model where later passes need another form: variable
/// initialiser lists are rebuilt in the shape of their declared types, and rate
/// equations are split off location invariants, the first rate becoming the
/// location's cost rate.
///
/// Use: construct it on a model (this runs the pre-passes and checks the update
/// expressions), then either hand it to `TimedAutomataSystem::accept` to check
/// the whole model, or call `checkProperty` for each query.
class TypeChecker : public SystemVisitor, public AbstractStatementVisitor {
  public:
    explicit TypeChecker(TimedAutomataSystem* system);
    ~TypeChecker() override = default;

    TypeChecker(const TypeChecker&) = delete;
    TypeChecker& operator=(const TypeChecker&) = delete;

    // The model walk.
    void visitSystemAfter(TimedAutomataSystem& system) override;
    void visitVariable(variable_t& variable) override;
    void visitLocation(location_t& location) override;
    void visitEdge(edge_t& edge) override;
    void visitInstance(instance_t& instance) override;
    void visitProcess(instance_t& process) override;
    void visitFunction(function_t& function) override;
    void visitProgressMeasure(progress_t& progress) override;

    /// Checks one query: typed, side-effect free, and its state predicates
    /// constraints.
    virtual void checkProperty(expression_t query);

    // Statements of function bodies.
    int32_t visitEmptyStatement(EmptyStatement* statement) override;
    int32_t visitExprStatement(ExprStatement* statement) override;
    int32_t visitForStatement(ForStatement* statement) override;
    int32_t visitIterationStatement(IterationStatement* statement) override;
    int32_t visitWhileStatement(WhileStatement* statement) override;
    int32_t visitDoWhileStatement(DoWhileStatement* statement) override;
    int32_t visitBlockStatement(BlockStatement* statement) override;
    int32_t visitIfStatement(IfStatement* statement) override;
    int32_t visitReturnStatement(ReturnStatement* statement) override;

    /// Types the expression bottom-up and reports every ill-typed node; an error
    /// is reported once, at the innermost node at fault.  True when the whole
    /// expression is well typed (some checks report and still succeed).
    bool typeCheckExpression(expression_t expression);

    /// Checks a type as written in a declaration; `prefixed` is true under a
    /// const or meta prefix and for record fields.
    void checkDeclaredType(const type_t& type, bool prefixed);

    /// Checks an argument (already type-checked) against the type of the formal
    /// parameter it is bound to; errors go to the argument.
    bool checkArgument(type_t parameter, const expression_t& argument);

    /// The initialiser (already type-checked) in the shape of the declared type:
    /// lists for arrays and records are rebuilt element by element.
    expression_t checkInitialiser(const type_t& type, const expression_t& initialiser);

    // Compatibility rules on types.
    bool equalityCompatible(const type_t& a, const type_t& b) const;
    bool assignmentCompatible(const type_t& left, const type_t& right) const;
    bool identicalTypes(const type_t& a, const type_t& b) const;
    bool inlineIfCompatible(const type_t& a, const type_t& b) const;

    // Rules on expressions.
    bool isLeftValue(const expression_t& expression) const;
    /// A left value whose place does not depend on the state.
    bool isFixedLeftValue(const expression_t& expression) const;
    /// Writes no variable that lives in the state of the model.
    bool hasNoSideEffect(const expression_t& expression) const;
    /// Reads nothing but constants, constant value parameters and functions.
    bool isCompileTimeComputable(const expression_t& expression) const;
    /// Reads a variable that lives in the state of the model.
    bool readsPersistentVariable(const expression_t& expression) const;

    /// "Boolean expected" unless the expression is integral.
    void requireCondition(const expression_t& expression);
    /// "Invalid expression in function" unless the expression's type can stand
    /// as a statement of a function body.
    void checkFunctionExpression(const expression_t& expression);

    void handleError(const expression_t& expression, const std::string& message);
    void handleError(const type_t& type, const std::string& message);
    void handleWarning(const expression_t& expression, const std::string& message);

  private:
    // A process's member (P.v) that a query could store in: a variable or
    // parameter none of whose parts is constant.
    bool isModifiableMember(const symbol_t& member) const;
    // Node comparison of two records, child by child with equal labels.
    template <typename Rule>
    bool sameFields(const type_t& a, const type_t& b, Rule rule) const;
    // Equal index ranges and elements that satisfy the rule.
    template <typename Rule>
    bool sameArrays(const type_t& a, const type_t& b, Rule rule) const;

    // The rule of one node whose operands are well typed.
    bool checkOperator(expression_t expression);
    // The kinds whose checks go beyond a table of operand classes.
    bool checkQuantifier(expression_t& expression, type_t& result);
    bool checkAssignment(expression_t& expression, type_t& result);
    bool checkArrayElement(expression_t& expression, type_t& result);
    bool checkCall(expression_t& expression);
    // What the function's body itself writes and reads of the model, and the
    // functions it calls.
    void recordEffects(function_t& function);

    TimedAutomataSystem* system;
    PersistentVariables persistentVariables;
    mutable ModifiableTypes modifiableTypes;
    CompileTimeComputableValues compileTimeComputableValues;
    // Asked on behalf of the predicates above, which are const.
    mutable FunctionEffects functionEffects{persistentVariables.symbols(),
                                            compileTimeComputableValues};
    function_t* function = nullptr;  // whose body is being checked
};

}  // namespace QAMO
