#pragma once

#include <cstdint>

#include "model/statement_visitor.h"

namespace QAMO {

/// The default traversal: loops visit their body, blocks their statements in
/// order, an if statement its branches; statements without sub-statements fall
/// back to `visitStatement`.  Each visit returns the result of the last visit it
/// made (0 when it made none).
class AbstractStatementVisitor : public StatementVisitor {
  public:
    int32_t visitEmptyStatement(EmptyStatement* statement) override;
    int32_t visitExprStatement(ExprStatement* statement) override;
    int32_t visitForStatement(ForStatement* statement) override;
    int32_t visitIterationStatement(IterationStatement* statement) override;
    int32_t visitWhileStatement(WhileStatement* statement) override;
    int32_t visitDoWhileStatement(DoWhileStatement* statement) override;
    int32_t visitBlockStatement(BlockStatement* statement) override;
    int32_t visitSwitchStatement(SwitchStatement* statement) override;
    int32_t visitCaseStatement(CaseStatement* statement) override;
    int32_t visitDefaultStatement(DefaultStatement* statement) override;
    int32_t visitIfStatement(IfStatement* statement) override;
    int32_t visitBreakStatement(BreakStatement* statement) override;
    int32_t visitContinueStatement(ContinueStatement* statement) override;
    int32_t visitReturnStatement(ReturnStatement* statement) override;

    /// The fallback for statements without sub-statements.
    virtual int32_t visitStatement(Statement* statement);
};

}  // namespace QAMO
