/*
 * Declares one visit for each concrete statement class, through which code outside the statement
 * classes acts on a tree of them. Every visit is pure, so a visitor that can be instantiated must
 * handle them all, and a new statement class needs a visit here as well as its own accept. The
 * meaning of the returned number is up to the visitor.
 */
#pragma once

#include <cstdint>

#include "model/statement.h"

namespace QAMO {

/// Double dispatch over the statement family: `Statement::accept` calls the visit
/// of the statement's own class.
class StatementVisitor {
  public:
    virtual ~StatementVisitor() = default;
    virtual int32_t visitEmptyStatement(EmptyStatement* statement) = 0;
    virtual int32_t visitExprStatement(ExprStatement* statement) = 0;
    virtual int32_t visitForStatement(ForStatement* statement) = 0;
    virtual int32_t visitIterationStatement(IterationStatement* statement) = 0;
    virtual int32_t visitWhileStatement(WhileStatement* statement) = 0;
    virtual int32_t visitDoWhileStatement(DoWhileStatement* statement) = 0;
    virtual int32_t visitBlockStatement(BlockStatement* statement) = 0;
    // Switch, case and default statements derive from BlockStatement but arrive here, not at
    // visitBlockStatement.
    virtual int32_t visitSwitchStatement(SwitchStatement* statement) = 0;
    virtual int32_t visitCaseStatement(CaseStatement* statement) = 0;
    virtual int32_t visitDefaultStatement(DefaultStatement* statement) = 0;
    virtual int32_t visitIfStatement(IfStatement* statement) = 0;
    virtual int32_t visitBreakStatement(BreakStatement* statement) = 0;
    virtual int32_t visitContinueStatement(ContinueStatement* statement) = 0;
    virtual int32_t visitReturnStatement(ReturnStatement* statement) = 0;
};

}  // namespace QAMO
