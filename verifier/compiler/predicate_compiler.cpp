// State formulas of queries, invariants and clock guards: clock-free parts
// become adaptors over compiled expressions, clock comparisons clock
// constraints, and the connectives, quantifiers and deadlock their formulas.

#include <boost/format.hpp>

#include "verifier/compiler/compiler.h"
#include "verifier/compiler/deadlock_formula.h"
#include "verifier/compiler/evaluation_limits.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/substitute_constant.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/make_and.h"
#include "verifier/model/or_expr.h"
#include "verifier/model/tctl_expression_adaptor.h"

Compiler::Mark Compiler::mark() const {
    return Mark{program->mark(), variableTable->size(), storedValues.mark(), queryConstants.size()};
}

void Compiler::rollBack(const Mark& mark) noexcept {
    program->rollBack(mark.program);
    variableTable->truncate(mark.slots);
    storedValues.release(mark.terms);
    forgetQueryConstants(mark.constants);
}

TCTLExpressionRef Compiler::compilePredicate(const QAMO::expression_t& e) {
    formulaSize = 0;
    if (!compilingModel) unrolled = 0;
    formulaPosition = e.getPosition();
    return compileFormula(e);
}

void Compiler::countFormulaPart() {
    if (++formulaSize > kFormulaSizeLimit) {
        throw CompileError((boost::format("State formula has more than %1% connectives and clock "
                                          "comparisons") %
                            kFormulaSizeLimit)
                               .str(),
                           formulaPosition);
    }
}

TCTLExpressionRef Compiler::compileFormula(const QAMO::expression_t& e) {
    if (e.getType().isIntegral()) {
        return TCTLExpressionRef(new TCTLExpressionAdaptor(buildExpression(e)));
    }
    countFormulaPart();
    switch (e.getKind()) {
        case QAMO::AND: {
            // The right operand's code comes first.
            TCTLExpressionRef second = compileFormula(e[1]);
            TCTLExpressionRef first = compileFormula(e[0]);
            return makeAnd(first, second);
        }
        case QAMO::OR: {
            TCTLExpressionRef first = compileFormula(e[0]);
            TCTLExpressionRef second = compileFormula(e[1]);
            return TCTLExpressionRef(new OrExpr(first, second));
        }
        case QAMO::LT:
        case QAMO::LEQ:
        case QAMO::EQ:
        case QAMO::NEQ:
        case QAMO::GEQ:
        case QAMO::GT:
            return compileClockConstraint(e);
        case QAMO::NOT:
            return compileFormula(e[0])->negate();
        case QAMO::FORALL:
        case QAMO::EXISTS: {
            const bool forall = e.getKind() == QAMO::FORALL;
            const QAMO::symbol_t variable = e[0].getSymbol();
            auto [lowerBound, upperBound] = variable.getType().getRange();
            const int64_t lo = evaluateConstant(lowerBound);
            const int64_t hi = evaluateConstant(upperBound);
            if (hi < lo) {
                return TCTLExpressionRef(new TCTLExpressionAdaptor(makeConstant(forall ? 1 : 0)));
            }
            const QuantifierNest nest(*this, e, hi - lo + 1);
            TCTLExpressionRef result =
                compileFormula(substituteConstant(e[1], variable, static_cast<int32_t>(lo)));
            for (int64_t k = lo + 1; k <= hi; ++k) {
                TCTLExpressionRef next =
                    compileFormula(substituteConstant(e[1], variable, static_cast<int32_t>(k)));
                result =
                    forall ? makeAnd(result, next) : TCTLExpressionRef(new OrExpr(result, next));
            }
            return result;
        }
        case QAMO::DEADLOCK:
            return makeDeadlockFormula(system.get());
        default:
            throw Bug(boost::format("Operation %1% not supported.") %
                      static_cast<int32_t>(e.getKind()));
    }
}
