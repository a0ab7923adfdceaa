#pragma once

#include <cstdint>
#include <vector>

#include "model/declarations.h"
#include "model/expression.h"
#include "model/frame.h"
#include "model/symbol.h"

namespace QAMO {

class StatementVisitor;

/// A statement of a function body.  Statements own their sub-statements and share
/// the expressions, symbols and frames they hold.
class Statement {
  public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    virtual ~Statement() = default;

    /// Calls the visitor's visit for the concrete class and returns its result.
    virtual int32_t accept(StatementVisitor* visitor) = 0;
    /// True when the statement surely ends in a return, by syntax alone; loops that
    /// may run zero times never count.
    virtual bool returns() = 0;
};

class EmptyStatement : public Statement {
  public:
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
};

class ExprStatement : public Statement {
  public:
    explicit ExprStatement(const expression_t& expression) : expression(expression) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }

    expression_t expression;
};

class ForStatement : public Statement {
  public:
    ForStatement(const expression_t& initialiser, const expression_t& condition,
                 const expression_t& step, Statement* body)
        : initialiser(initialiser), condition(condition), step(step), body(body) {}
    ~ForStatement() override { delete body; }
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }

    expression_t initialiser;
    expression_t condition;
    expression_t step;
    Statement* body;
};

/// `for (i : type) body`: the frame holds the iteration variable.
class IterationStatement : public Statement {
  public:
    IterationStatement(const symbol_t& variable, const frame_t& frame, Statement* body)
        : frame(frame), variable(variable), body(body) {}
    ~IterationStatement() override { delete body; }
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }

    frame_t frame;
    symbol_t variable;
    Statement* body;  // null until the builder stores it
};

class WhileStatement : public Statement {
  public:
    WhileStatement(const expression_t& condition, Statement* body)
        : condition(condition), body(body) {}
    ~WhileStatement() override { delete body; }
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }

    expression_t condition;
    Statement* body;
};

class DoWhileStatement : public Statement {
  public:
    DoWhileStatement(Statement* body, const expression_t& condition)
        : body(body), condition(condition) {}
    ~DoWhileStatement() override { delete body; }
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return body != nullptr && body->returns(); }

    Statement* body;
    expression_t condition;
};

/// A block is also a scope of declarations.  Its own scope is `frame`; the frame of
/// the declarations part is a different one that nothing reads.
class BlockStatement : public Statement, public declarations_t {
  public:
    using iterator = std::vector<Statement*>::const_iterator;

    explicit BlockStatement(const frame_t& frame) : frame(frame) {}
    ~BlockStatement() override;
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override;

    /// Appends a statement, which the block then owns; one that cannot be
    /// appended for want of memory is deleted.
    void push(Statement* statement) {
        try {
            statements.push_back(statement);
        } catch (...) {
            delete statement;
            throw;
        }
    }
    /// Removes the last statement and hands it to the caller.
    Statement* pop();
    /// The last statement, still owned by the block.
    Statement* back() { return statements.back(); }
    iterator begin() const { return statements.begin(); }
    iterator end() const { return statements.end(); }
    bool empty() const { return statements.empty(); }

    std::vector<Statement*> statements;
    frame_t frame;
};

class SwitchStatement : public BlockStatement {
  public:
    SwitchStatement(const frame_t& frame, const expression_t& condition)
        : BlockStatement(frame), condition(condition) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }

    expression_t condition;
};

class CaseStatement : public BlockStatement {
  public:
    CaseStatement(const frame_t& frame, const expression_t& condition)
        : BlockStatement(frame), condition(condition) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }

    expression_t condition;
};

class DefaultStatement : public BlockStatement {
  public:
    explicit DefaultStatement(const frame_t& frame) : BlockStatement(frame) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
};

class IfStatement : public Statement {
  public:
    IfStatement(const expression_t& condition, Statement* thenBranch,
                Statement* elseBranch = nullptr)
        : condition(condition), thenBranch(thenBranch), elseBranch(elseBranch) {}
    ~IfStatement() override {
        delete thenBranch;
        delete elseBranch;
    }
    int32_t accept(StatementVisitor* visitor) override;
    /// Without an else branch the condition may be false: no sure return.
    bool returns() override {
        return elseBranch != nullptr && thenBranch != nullptr && thenBranch->returns() &&
               elseBranch->returns();
    }

    expression_t condition;
    Statement* thenBranch;
    Statement* elseBranch;  // null when there is no else part
};

class BreakStatement : public Statement {
  public:
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
};

class ContinueStatement : public Statement {
  public:
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return false; }
};

class ReturnStatement : public Statement {
  public:
    ReturnStatement() = default;
    explicit ReturnStatement(const expression_t& value) : value(value) {}
    int32_t accept(StatementVisitor* visitor) override;
    bool returns() override { return true; }

    expression_t value;  // empty for a bare return
};

}  // namespace QAMO
