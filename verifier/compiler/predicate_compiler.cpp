// State formulas of queries, invariants and clock guards: clock-free parts
// become adaptors over compiled expressions, clock comparisons clock
// constraints, and the connectives, quantifiers and deadlock their formulas.

#include <algorithm>
#include <boost/format.hpp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    // Refused before any of it is compiled: a formula far beyond the limit
    // was otherwise compiled up to it, its parts' code and memory first.
    if (formulaParts(e) > kFormulaSizeLimit) refuseFormulaSize();
    return compileFormula(e);
}

uint64_t Compiler::formulaParts(const QAMO::expression_t& formula) {
    constexpr uint64_t beyond = uint64_t{kFormulaSizeLimit} + 1;
    // From a work list: a formula can be an operator chain as long as its
    // text. Each node is counted as many times as the quantifiers around
    // it copy it.
    uint64_t parts = 0;
    std::vector<std::pair<const QAMO::expression_t*, uint64_t>> pending{{&formula, 1}};
    while (!pending.empty()) {
        const auto [e, copies] = pending.back();
        pending.pop_back();
        if (e->getType().isIntegral()) continue;
        parts = std::min(parts + copies, beyond);
        switch (e->getKind()) {
            case QAMO::AND:
            case QAMO::OR:
                pending.emplace_back(&(*e)[0], copies);
                pending.emplace_back(&(*e)[1], copies);
                break;
            case QAMO::NOT:
                pending.emplace_back(&(*e)[0], copies);
                break;
            case QAMO::FORALL:
            case QAMO::EXISTS: {
                const uint64_t values = quantifierValues(*e);
                if (values == 0) break;
                // A nest that unrolls beyond that limit is refused for it,
                // as compiling its outermost quantifier would refuse it.
                if (copies == 1) {
                    const uint64_t nest = values + nestedCopies((*e)[1], values);
                    if (unrolled + nest > kUnrollingLimit) {
                        countUnrolled(static_cast<int64_t>(nest), e->getPosition());
                    }
                }
                pending.emplace_back(&(*e)[1], std::min(copies * std::min(values, beyond), beyond));
                break;
            }
            default:
                break;
        }
    }
    return parts;
}

void Compiler::countFormulaPart() {
    if (++formulaSize > kFormulaSizeLimit) refuseFormulaSize();
}

void Compiler::refuseFormulaSize() const {
    // Not through a format: its stream would swallow a failed allocation of
    // the message and go on allocating.
    throw CompileError("State formula has more than " + std::to_string(kFormulaSizeLimit) +
                           " connectives and clock comparisons",
                       formulaPosition);
}

TCTLExpressionRef Compiler::compileFormula(const QAMO::expression_t& e) {
    // Conjunctions and disjunctions chain along their first operands, as
    // long as the text: down that chain by a loop, then back up joining each
    // link's second operand. A conjunction's second operand is compiled on
    // the way down (its code comes first), a disjunction's on the way up, and
    // a negation is applied on the way up, so parts are counted and compiled
    // in the order of a recursive walk. What remains recursive (second
    // operands and quantifier bodies) nests only as deep as the parser's
    // stack lets the text nest.
    struct Link {
        const QAMO::expression_t* node;
        TCTLExpressionRef second;
    };
    std::vector<Link> chain;
    const QAMO::expression_t* first = &e;
    while (!first->getType().isIntegral() && (first->getKind() == QAMO::AND ||
                                              first->getKind() == QAMO::OR ||
                                              first->getKind() == QAMO::NOT)) {
        countFormulaPart();
        Link link{first, nullptr};
        if (first->getKind() == QAMO::AND) link.second = compileFormula((*first)[1]);
        chain.push_back(std::move(link));
        first = &(*first)[0];
    }
    TCTLExpressionRef result = compileFormulaOperand(*first);
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        switch (link->node->getKind()) {
            case QAMO::AND:
                result = makeAnd(result, link->second);
                break;
            case QAMO::OR: {
                TCTLExpressionRef second = compileFormula((*link->node)[1]);
                result = TCTLExpressionRef(new OrExpr(result, second));
                break;
            }
            default:
                result = result->negate();
                break;
        }
    }
    return result;
}

TCTLExpressionRef Compiler::compileFormulaOperand(const QAMO::expression_t& e) {
    if (e.getType().isIntegral()) {
        return TCTLExpressionRef(new TCTLExpressionAdaptor(buildExpression(e)));
    }
    countFormulaPart();
    switch (e.getKind()) {
        case QAMO::LT:
        case QAMO::LEQ:
        case QAMO::EQ:
        case QAMO::NEQ:
        case QAMO::GEQ:
        case QAMO::GT:
            return compileClockConstraint(e);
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
