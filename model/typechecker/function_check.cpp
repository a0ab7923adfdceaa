#include <unordered_set>

#include "model/expression_visitor.h"
#include "model/statement.h"
#include "model/typechecker/type_checker.h"
#include "model/typechecker/type_predicates.h"

namespace QAMO {

namespace {

// Gathers into a function record what the expressions of its body write and
// read themselves, and the functions they call, whose own effects stay with
// them.
class OwnEffectsCollector : public ExpressionVisitor {
  public:
    explicit OwnEffectsCollector(function_t& function) : function(function) {}

    void visitExpression(expression_t expression) override {
        expression.findChange(
            [this](const symbol_t& symbol) {
                function.changes.insert(symbol);
                return false;
            },
            [this](const function_t& called) { return addCall(called); });
        expression.findDependency(
            [this](const symbol_t& symbol) {
                function.dependencies.insert(symbol);
                return false;
            },
            [this](const function_t& called) { return addCall(called); });
        expression.collectOwnReads(function.reads);
    }

  private:
    bool addCall(const function_t& called) {
        // A function calling itself adds nothing to what it does.
        if (&called != &function && seen.insert(&called).second) {
            function.calls.push_back(&called);
        }
        return false;
    }

    function_t& function;
    std::unordered_set<const function_t*> seen;
};

}  // namespace

void TypeChecker::recordEffects(function_t& fun) {
    fun.changes.clear();
    fun.dependencies.clear();
    fun.reads.clear();
    fun.calls.clear();
    OwnEffectsCollector collector(fun);
    fun.body->accept(&collector);

    // A call charges the caller with what the function does to the model, never
    // with its own locals and parameters.
    for (const variable_t& local : fun.variables) {
        fun.changes.erase(local.symbol);
        fun.dependencies.erase(local.symbol);
        fun.reads.erase(local.symbol);
    }
    type_t type = fun.symbol.getType();
    const frame_t& frame = fun.body->frame;
    const uint32_t parameters = type.size() > 0 ? type.size() - 1 : 0;
    for (uint32_t i = 0; i < parameters && !frame.isNull() && i < frame.getSize(); ++i) {
        fun.changes.erase(frame[i]);
        fun.dependencies.erase(frame[i]);
        fun.reads.erase(frame[i]);
    }
    fun.effectsRecorded = true;
}

void TypeChecker::visitFunction(function_t& fun) {
    type_t type = fun.symbol.getType();
    type_t result = type.size() > 0 ? type[0] : type_t();
    checkDeclaredType(result, false);
    if (!result.is(TYPE_VOID) && !typeIsReturnable(result)) {
        handleError(result, "Invalid return type");
    }
    if (fun.body == nullptr) {
        return;
    }

    function = &fun;
    fun.body->accept(this);
    function = nullptr;

    recordEffects(fun);
}

}  // namespace QAMO
