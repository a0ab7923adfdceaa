/*
 * Walks a statement tree by double dispatch: a compound statement calls accept on its children,
 * which leads back into this visitor. Statements without children end in visitStatement, so a
 * subclass can handle them all by overriding that one method. Only statements are followed;
 * conditions and other expressions are not entered here.
 */
#include "model/abstract_statement_visitor.h"

namespace QAMO {

int32_t AbstractStatementVisitor::visitStatement(Statement*) {
    return 0;
}

int32_t AbstractStatementVisitor::visitEmptyStatement(EmptyStatement* statement) {
    return visitStatement(statement);
}

int32_t AbstractStatementVisitor::visitExprStatement(ExprStatement* statement) {
    return visitStatement(statement);
}

// The body is dereferenced unchecked in each loop visit, so it must not be null.
int32_t AbstractStatementVisitor::visitForStatement(ForStatement* statement) {
    return statement->body->accept(this);
}

int32_t AbstractStatementVisitor::visitIterationStatement(IterationStatement* statement) {
    return statement->body->accept(this);
}

int32_t AbstractStatementVisitor::visitWhileStatement(WhileStatement* statement) {
    return statement->body->accept(this);
}

int32_t AbstractStatementVisitor::visitDoWhileStatement(DoWhileStatement* statement) {
    return statement->body->accept(this);
}

int32_t AbstractStatementVisitor::visitBlockStatement(BlockStatement* statement) {
    int32_t result = 0;
    for (Statement* s : *statement) {
        // Each result replaces the one before: children returning 1 and then 0 give 0.
        result = s->accept(this);
    }
    return result;
}

// The call is virtual, so an override of visitBlockStatement also receives switch, case and
// default statements.
int32_t AbstractStatementVisitor::visitSwitchStatement(SwitchStatement* statement) {
    return visitBlockStatement(statement);
}

int32_t AbstractStatementVisitor::visitCaseStatement(CaseStatement* statement) {
    return visitBlockStatement(statement);
}

int32_t AbstractStatementVisitor::visitDefaultStatement(DefaultStatement* statement) {
    return visitBlockStatement(statement);
}

int32_t AbstractStatementVisitor::visitIfStatement(IfStatement* statement) {
    int32_t result = statement->thenBranch->accept(this);
    // Only the else branch may be null; the result of the then branch stands in that case.
    if (statement->elseBranch) {
        result = statement->elseBranch->accept(this);
    }
    return result;
}

int32_t AbstractStatementVisitor::visitBreakStatement(BreakStatement* statement) {
    return visitStatement(statement);
}

int32_t AbstractStatementVisitor::visitContinueStatement(ContinueStatement* statement) {
    return visitStatement(statement);
}

int32_t AbstractStatementVisitor::visitReturnStatement(ReturnStatement* statement) {
    return visitStatement(statement);
}

}  // namespace QAMO
