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

// Tests every expression of a function body, the initialisers of its
// locals included; once one assigns a clock a value that may be positive,
// the rest are passed over.
class Compiler::ClockAssignmentSearch : public QAMO::ExpressionVisitor {
  public:
    ClockAssignmentSearch(Compiler& compiler, std::set<const Symbol*>& followed)
        : compiler(compiler), followed(followed) {}

    bool found = false;

    void visitExpression(QAMO::expression_t e) override {
        if (!found) found = compiler.containsNonZeroClockAssignment(e, followed);
    }

  private:
    Compiler& compiler;
    std::set<const Symbol*>& followed;
};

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
    // Calls of functions in scope are followed; a process's function named
    // through its process (as only a query can) is none of them.
    if (node == nullptr || !node->type.is(QAMO::TYPE_FUNCTION)) return false;
    if (!followed.insert(node).second) return false;
    const auto* function = static_cast<const QAMO::function_t*>(node->declaration);
    if (function == nullptr || function->body == nullptr) return false;
    Symbol* outer = scope;
    setScope(node);
    ClockAssignmentSearch search(*this, followed);
    try {
        function->body->accept(&search);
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
