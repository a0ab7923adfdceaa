/*
 * Gives each concrete statement class its half of the double dispatch: accept hands the statement,
 * under its own static type, to the matching visit and passes the result back unchanged. No accept
 * descends into sub-statements, so walking the tree is left to the visitor. The block code also
 * manages the owned list of raw statement pointers.
 */
#include "model/statement.h"

#include "model/statement_visitor.h"

namespace QAMO {

int32_t EmptyStatement::accept(StatementVisitor* visitor) {
    return visitor->visitEmptyStatement(this);
}

int32_t ExprStatement::accept(StatementVisitor* visitor) {
    return visitor->visitExprStatement(this);
}

int32_t ForStatement::accept(StatementVisitor* visitor) {
    return visitor->visitForStatement(this);
}

int32_t IterationStatement::accept(StatementVisitor* visitor) {
    return visitor->visitIterationStatement(this);
}

int32_t WhileStatement::accept(StatementVisitor* visitor) {
    return visitor->visitWhileStatement(this);
}

int32_t DoWhileStatement::accept(StatementVisitor* visitor) {
    return visitor->visitDoWhileStatement(this);
}

// The vector would drop the pointers without freeing them, so each is deleted here, last to first.
// Switch, case and default blocks inherit this.
BlockStatement::~BlockStatement() {
    while (!statements.empty()) {
        delete statements.back();
        statements.pop_back();
    }
}

int32_t BlockStatement::accept(StatementVisitor* visitor) {
    return visitor->visitBlockStatement(this);
}

// Just the last statement is asked: a return followed by an expression statement gives false, as
// does an empty block.
bool BlockStatement::returns() {
    return !statements.empty() && statements.back()->returns();
}

// The block must not be empty. After the removal its destructor no longer frees the statement, so
// the caller must.
Statement* BlockStatement::pop() {
    Statement* statement = statements.back();
    statements.pop_back();
    return statement;
}

int32_t SwitchStatement::accept(StatementVisitor* visitor) {
    return visitor->visitSwitchStatement(this);
}

int32_t CaseStatement::accept(StatementVisitor* visitor) {
    return visitor->visitCaseStatement(this);
}

int32_t DefaultStatement::accept(StatementVisitor* visitor) {
    return visitor->visitDefaultStatement(this);
}

int32_t IfStatement::accept(StatementVisitor* visitor) {
    return visitor->visitIfStatement(this);
}

int32_t BreakStatement::accept(StatementVisitor* visitor) {
    return visitor->visitBreakStatement(this);
}

int32_t ContinueStatement::accept(StatementVisitor* visitor) {
    return visitor->visitContinueStatement(this);
}

int32_t ReturnStatement::accept(StatementVisitor* visitor) {
    return visitor->visitReturnStatement(this);
}

}  // namespace QAMO
