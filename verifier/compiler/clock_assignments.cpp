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

#include "model/declarations.h"
#include "model/expression_visitor.h"
#include "model/statement.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/undefined_range_exception.h"
#include "verifier/model/cannot_evaluate_expression.h"

namespace {

// The expressions of a function body in the order the expression walker
// meets them, the initialisers of its locals included.
class BodyExpressions : public QAMO::ExpressionVisitor {
  public:
    std::vector<QAMO::expression_t> expressions;

    void visitExpression(QAMO::expression_t e) override { expressions.push_back(std::move(e)); }
};

}  // namespace

bool Compiler::containsNonZeroClockAssignment(const QAMO::expression_t& e,
                                              std::set<const Symbol*>& followed) {
    // Node by node from work lists, in the order of a recursive walk that
    // looks into the body of the function a call names where it meets the
    // call: updates can be operator chains as long as the text, and calls
    // can follow each other as deep.
    struct Level {
        Symbol* scope;                                // the one the expressions are read in
        std::vector<QAMO::expression_t> expressions;  // of the body, in order
        size_t next;
        std::vector<const QAMO::expression_t*> pending;
    };
    Symbol* const outer = scope;
    std::vector<Level> levels;
    levels.push_back({scope, {}, 0, {&e}});
    try {
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.pending.empty()) {
                if (level.next < level.expressions.size()) {
                    level.pending.push_back(&level.expressions[level.next++]);
                    continue;
                }
                levels.pop_back();
                if (!levels.empty()) setScope(levels.back().scope);
                continue;
            }
            const QAMO::expression_t& node = *level.pending.back();
            level.pending.pop_back();
            if (node.empty()) continue;
            if (node.getKind() == QAMO::ASSIGN && node[0].getType().is(QAMO::TYPE_CLOCK)) {
                bool positive = true;  // a value without a known range may be positive
                try {
                    positive = analyser->valueRange(node[1]).upper > 0;
                } catch (const UndefinedRangeException&) {
                } catch (const CannotEvaluateExpression&) {
                }
                if (positive) {
                    setScope(outer);
                    return true;
                }
            }
            // The operands come after the body of the function the node calls.
            for (uint32_t k = node.getSize(); k > 0; --k) level.pending.push_back(&node[k - 1]);
            if (node.getKind() != QAMO::FUNCALL) continue;
            // Calls of functions in scope are followed, each function once per
            // question: what its body assigns does not depend on the call. A
            // process's function named through its process (as only a query
            // can) is none of them.
            Symbol* called = scope->lookup(node[0].getSymbol());
            if (called == nullptr || !called->type.is(QAMO::TYPE_FUNCTION)) continue;
            if (!followed.insert(called).second) continue;
            const auto* function = static_cast<const QAMO::function_t*>(called->declaration);
            if (function == nullptr || function->body == nullptr) continue;
            BodyExpressions body;
            function->body->accept(&body);
            levels.push_back({called, std::move(body.expressions), 0, {}});
            setScope(called);
        }
    } catch (...) {
        setScope(outer);
        throw;
    }
    setScope(outer);
    return false;
}

bool Compiler::memberAssignsNonZeroClock(const QAMO::template_t& templ) {
    std::set<const Symbol*> followed;
    for (const QAMO::edge_t& edge : templ.edges) {
        if (containsNonZeroClockAssignment(edge.assignment, followed)) return true;
    }
    return false;
}
