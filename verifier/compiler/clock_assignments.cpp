// Whether some edge update may set a clock to a positive value. With
// difference constraints such a model is only explored approximately, so
// the model checker needs to know.
//
// Every member of a process set is judged while it is compiled, when its
// parameters and the locals that depend on them hold that member's values;
// afterwards only the last member's values would be in place. A call is
// followed into the body of the function it calls.

#include <set>
#include <vector>

#include "model/abstract_statement_visitor.h"
#include "model/declarations.h"
#include "model/statement.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/undefined_range_exception.h"
#include "verifier/model/cannot_evaluate_expression.h"

// Walks a function body and tests every expression in it; the walk ends at
// the first one that assigns a clock a value that may be positive.
class Compiler::ClockAssignmentSearch : public QAMO::AbstractStatementVisitor {
  public:
    ClockAssignmentSearch(Compiler& compiler, std::set<const Symbol*>& followed)
        : compiler(compiler), followed(followed) {}

    bool found = false;

    void test(const QAMO::expression_t& e) {
        if (!found) found = compiler.containsNonZeroClockAssignment(e, followed);
    }
    void test(QAMO::Statement* statement) {
        if (!found && statement != nullptr) statement->accept(this);
    }

    int32_t visitExprStatement(QAMO::ExprStatement* statement) override {
        test(statement->expression);
        return 0;
    }
    int32_t visitForStatement(QAMO::ForStatement* statement) override {
        test(statement->initialiser);
        test(statement->condition);
        test(statement->step);
        test(statement->body);
        return 0;
    }
    int32_t visitIterationStatement(QAMO::IterationStatement* statement) override {
        test(statement->body);
        return 0;
    }
    int32_t visitWhileStatement(QAMO::WhileStatement* statement) override {
        test(statement->condition);
        test(statement->body);
        return 0;
    }
    int32_t visitDoWhileStatement(QAMO::DoWhileStatement* statement) override {
        test(statement->body);
        test(statement->condition);
        return 0;
    }
    int32_t visitBlockStatement(QAMO::BlockStatement* block) override {
        for (const QAMO::variable_t& local : block->variables) test(local.initialiser);
        for (QAMO::Statement* statement : block->statements) test(statement);
        return 0;
    }
    int32_t visitIfStatement(QAMO::IfStatement* statement) override {
        test(statement->condition);
        test(statement->thenBranch);
        test(statement->elseBranch);
        return 0;
    }
    int32_t visitReturnStatement(QAMO::ReturnStatement* statement) override {
        test(statement->value);
        return 0;
    }

  private:
    Compiler& compiler;
    std::set<const Symbol*>& followed;
};

bool Compiler::containsNonZeroClockAssignment(const QAMO::expression_t& e) {
    std::set<const Symbol*> followed;
    return containsNonZeroClockAssignment(e, followed);
}

bool Compiler::containsNonZeroClockAssignment(const QAMO::expression_t& e,
                                              std::set<const Symbol*>& followed) {
    // Node by node from a work list, in the order of a recursive walk:
    // updates can be operator chains as long as the text.
    std::vector<const QAMO::expression_t*> pending{&e};
    while (!pending.empty()) {
        const QAMO::expression_t& node = *pending.back();
        pending.pop_back();
        if (node.empty()) continue;
        if (node.getKind() == QAMO::ASSIGN && node[0].getType().is(QAMO::TYPE_CLOCK)) {
            try {
                if (analyser->valueRange(node[1]).upper > 0) return true;
            } catch (const UndefinedRangeException&) {
                // A value without a known range may be positive.
                return true;
            } catch (const CannotEvaluateExpression&) {
                return true;
            }
        }
        if (node.getKind() == QAMO::FUNCALL && callAssignsNonZeroClock(node, followed)) return true;
        for (uint32_t k = node.getSize(); k > 0; --k) pending.push_back(&node[k - 1]);
    }
    return false;
}

// Each function is looked into once per question: what its body assigns
// does not depend on the call.
bool Compiler::callAssignsNonZeroClock(const QAMO::expression_t& call,
                                       std::set<const Symbol*>& followed) {
    Symbol* node = scope->lookup(call[0].getSymbol());
    if (node == nullptr || !followed.insert(node).second) return false;
    const auto* function = static_cast<const QAMO::function_t*>(node->declaration);
    if (function == nullptr || function->body == nullptr) return false;
    Symbol* outer = scope;
    setScope(node);
    ClockAssignmentSearch search(*this, followed);
    try {
        search.test(function->body);
    } catch (...) {
        setScope(outer);
        throw;
    }
    setScope(outer);
    return search.found;
}

bool Compiler::memberAssignsNonZeroClock(const QAMO::template_t& templ) {
    std::set<const Symbol*> followed;
    for (const QAMO::edge_t& edge : templ.edges) {
        if (containsNonZeroClockAssignment(edge.assignment, followed)) return true;
    }
    return false;
}
