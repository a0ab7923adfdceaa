/*
 * Walks a statement tree depth first and passes the expressions it meets to visitExpression, which
 * a subclass supplies. Sub-statements are reached through accept, so control alternates between
 * the nodes and these methods. Switch, case and default statements are walked as blocks, the first
 * two after their condition has been handed over.
 */
#include "model/expression_visitor.h"

#include "model/declarations.h"

namespace QAMO {

int32_t ExpressionVisitor::visitExprStatement(ExprStatement* statement) {
    visitExpression(statement->expression);
    return 0;
}

int32_t ExpressionVisitor::visitForStatement(ForStatement* statement) {
    visitExpression(statement->initialiser);
    visitExpression(statement->condition);
    visitExpression(statement->step);
    return statement->body->accept(this);
}

int32_t ExpressionVisitor::visitWhileStatement(WhileStatement* statement) {
    visitExpression(statement->condition);
    return statement->body->accept(this);
}

// The condition comes before the body here too, although at run time the body goes first:
// visitExpression must not take the order of calls for the order of execution.
int32_t ExpressionVisitor::visitDoWhileStatement(DoWhileStatement* statement) {
    visitExpression(statement->condition);
    return statement->body->accept(this);
}

int32_t ExpressionVisitor::visitBlockStatement(BlockStatement* statement) {
    // Symbols with user data are the block's local variables.
    const frame_t& frame = statement->frame;
    // A null frame has no node for getSize to read, so it counts as having no symbols.
    uint32_t n = frame.isNull() ? 0 : frame.getSize();
    for (uint32_t i = 0; i < n; ++i) {
        symbol_t symbol = frame[i];
        if (void* user = symbol.getData()) {
            visitExpression(static_cast<variable_t*>(user)->initialiser);
        }
    }
    // The results of sub-statements are dropped, so none of them can end the walk early.
    for (Statement* s : *statement) {
        s->accept(this);
    }
    return 0;
}

int32_t ExpressionVisitor::visitSwitchStatement(SwitchStatement* statement) {
    visitExpression(statement->condition);
    return visitBlockStatement(statement);
}

int32_t ExpressionVisitor::visitCaseStatement(CaseStatement* statement) {
    visitExpression(statement->condition);
    return visitBlockStatement(statement);
}

int32_t ExpressionVisitor::visitDefaultStatement(DefaultStatement* statement) {
    return visitBlockStatement(statement);
}

int32_t ExpressionVisitor::visitIfStatement(IfStatement* statement) {
    visitExpression(statement->condition);
    statement->thenBranch->accept(this);
    if (statement->elseBranch) {
        statement->elseBranch->accept(this);
    }
    return 0;
}

int32_t ExpressionVisitor::visitReturnStatement(ReturnStatement* statement) {
    visitExpression(statement->value);
    return 0;
}

}  // namespace QAMO
