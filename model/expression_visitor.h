#pragma once

#include <cstdint>

#include "model/abstract_statement_visitor.h"
#include "model/expression.h"

namespace QAMO {

/// Hands every expression of a statement tree to `visitExpression`, each statement's
/// expressions before its sub-statements, and a block's local initialisers before
/// its statements.  Empty expressions are handed over too.
class ExpressionVisitor : public AbstractStatementVisitor {
  public:
    int32_t visitExprStatement(ExprStatement* statement) override;
    int32_t visitForStatement(ForStatement* statement) override;
    int32_t visitWhileStatement(WhileStatement* statement) override;
    int32_t visitDoWhileStatement(DoWhileStatement* statement) override;
    int32_t visitBlockStatement(BlockStatement* statement) override;
    int32_t visitSwitchStatement(SwitchStatement* statement) override;
    int32_t visitCaseStatement(CaseStatement* statement) override;
    int32_t visitDefaultStatement(DefaultStatement* statement) override;
    int32_t visitIfStatement(IfStatement* statement) override;
    int32_t visitReturnStatement(ReturnStatement* statement) override;

    virtual void visitExpression(expression_t expression) = 0;
};

}  // namespace QAMO
