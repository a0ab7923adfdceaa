/*
 * Type-checks the statements of a function body by walking the statement tree. Conditions go to
 * requireCondition, expressions run for their effect to checkFunctionExpression, and nested bodies
 * come back to the visitor through visitBody. An error in one part does not stop the walk, so a
 * single pass reports faults throughout the body. Return statements depend on the function member,
 * which visitFunction sets around the walk.
 */
#include "model/statement.h"
#include "model/typechecker/type_checker.h"

namespace QAMO {

namespace {

// The record of a variable declared in a block; parameters and type names carry
// none.
variable_t* variableOf(const symbol_t& symbol) {
    // The cast below is unchecked, so a symbol whose data is not a variable_t must be turned away
    // here.
    if (symbol.getData() == nullptr || symbol.getType().getKind() == TYPE_DEF) {
        return nullptr;
    }
    return static_cast<variable_t*>(symbol.getData());
}

// Accepts a null body, as an if without an else has, and counts it as 0.
int32_t visitBody(Statement* body, StatementVisitor* visitor) {
    return body == nullptr ? 0 : body->accept(visitor);
}

}  // namespace

int32_t TypeChecker::visitEmptyStatement(EmptyStatement*) {
    return 0;
}

int32_t TypeChecker::visitExprStatement(ExprStatement* statement) {
    if (!statement->expression.empty() && typeCheckExpression(statement->expression)) {
        checkFunctionExpression(statement->expression);
    }
    return 0;
}

int32_t TypeChecker::visitForStatement(ForStatement* statement) {
    // Each of the three parts may be left out, and each is checked on its own, so a fault in one
    // does not hide faults in the others.
    if (!statement->initialiser.empty() && typeCheckExpression(statement->initialiser)) {
        checkFunctionExpression(statement->initialiser);
    }
    if (!statement->condition.empty() && typeCheckExpression(statement->condition)) {
        requireCondition(statement->condition);
    }
    if (!statement->step.empty() && typeCheckExpression(statement->step)) {
        checkFunctionExpression(statement->step);
    }
    return visitBody(statement->body, this);
}

int32_t TypeChecker::visitIterationStatement(IterationStatement* statement) {
    type_t type = statement->variable.getType();
    checkDeclaredType(type, false);
    // At most one of the two errors is given: int[0,3] passes, a plain int lacks a range, and a
    // type that is neither integer nor scalar gets the first message alone.
    if (!type.is(TYPE_SCALAR) && !type.is(TYPE_INT)) {
        handleError(type, "Scalar set or integer expected");
    } else if (!type.is(TYPE_RANGE)) {
        handleError(type, "Range expected");
    }
    // Visited even after an error above, so the body's own faults are reported too.
    return visitBody(statement->body, this);
}

int32_t TypeChecker::visitWhileStatement(WhileStatement* statement) {
    if (!statement->condition.empty() && typeCheckExpression(statement->condition)) {
        requireCondition(statement->condition);
    }
    return visitBody(statement->body, this);
}

int32_t TypeChecker::visitDoWhileStatement(DoWhileStatement* statement) {
    if (!statement->condition.empty() && typeCheckExpression(statement->condition)) {
        requireCondition(statement->condition);
    }
    return visitBody(statement->body, this);
}

int32_t TypeChecker::visitBlockStatement(BlockStatement* block) {
    const frame_t& frame = block->frame;
    const uint32_t n = frame.isNull() ? 0 : frame.getSize();
    for (uint32_t i = 0; i < n; ++i) {
        symbol_t symbol = frame[i];
        type_t type = symbol.getType();
        // Covers each symbol in the frame, including those without a variable record that are
        // skipped just below.
        checkDeclaredType(type, false);
        variable_t* variable = variableOf(symbol);
        if (variable == nullptr) {
            continue;
        }
        // Locals are set when the function runs: their initialisers may read the
        // state and write it.
        expression_t& initialiser = variable->initialiser;
        // The initialiser is held by reference, so the fitted expression replaces the one stored
        // in the variable.
        if (!initialiser.empty() && typeCheckExpression(initialiser)) {
            initialiser = checkInitialiser(type, initialiser);
        } else if (!hasNoSideEffect(initialiser)) {
            handleError(initialiser, "Initialiser must not have side effects");
        }
    }
    // Statements come after the declarations, so they are checked once the block's initialisers
    // are in their final form.
    for (Statement* statement : *block) {
        visitBody(statement, this);
    }
    return 0;
}

int32_t TypeChecker::visitIfStatement(IfStatement* statement) {
    if (!statement->condition.empty() && typeCheckExpression(statement->condition)) {
        requireCondition(statement->condition);
    }
    visitBody(statement->thenBranch, this);
    visitBody(statement->elseBranch, this);
    return 0;
}

int32_t TypeChecker::visitReturnStatement(ReturnStatement* statement) {
    // A bare return has nothing to compare, and outside a function body there is no result type to
    // compare with.
    if (statement->value.empty() || function == nullptr) {
        return 0;
    }
    typeCheckExpression(statement->value);
    // Element 0 of a function's type is its result type; the parameter types follow it. The value
    // is held to the same rules as an argument passed to a parameter of that type.
    checkArgument(function->symbol.getType()[0], statement->value);
    return 0;
}

}  // namespace QAMO
