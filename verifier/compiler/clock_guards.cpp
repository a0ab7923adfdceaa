// Clock comparisons: as byte code (the cexpr test, which only asks whether a
// zone meets the constraint) and as state formulas (which restrict zones);
// the clock part of edge guards; progress measures; and the limit on the
// constants a zone of the model can hold.

#include <cstdlib>
#include <memory>
#include <vector>

#include "verifier/model/clock_constant_limit.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/difference_form.h"
#include "verifier/compiler/expression_analyser.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/undefined_range_exception.h"
#include "verifier/model/bug.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/clock_expr.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/constant.h"
#include "verifier/model/make_and.h"
#include "verifier/model/or_expr.h"
#include "verifier/model/product.h"

// Leaves three operands for CEXPR in a fixed order: first clock, second clock, bound. An empty
// clock pushes 0, the number of the reference clock, so a comparison of a single clock takes the
// same form as a difference. The operand of CEXPR is 1 for a strict comparison.
void Compiler::emitClockConstraint(const QAMO::expression_t& i, const QAMO::expression_t& j,
                                   bool negateBound, const QAMO::expression_t& c, bool strict) {
    const QAMO::position_t none;
    if (i.empty()) {
        program->emit(none, Operation::PUSH, 0);
    } else {
        emitValue(i);
    }
    if (j.empty()) {
        program->emit(none, Operation::PUSH, 0);
    } else {
        emitValue(j);
    }
    if (c.empty()) {
        program->emit(none, Operation::PUSH, 0);
    } else {
        emitValue(c);
        // A lower bound is tested as an upper bound on the swapped difference: i - j >= 5 holds
        // exactly when j - i <= -5. An empty bound is 0 and needs no negation.
        if (negateBound) program->emit(none, Operation::UMINUS);
#ifdef TESSEL_CHECK_BOUND_VALUES
        // Without a range the bound is not checked; the compilation goes
        // on as it would without the check.
        try {
            // The size is read after the optional UMINUS and before CEXPR is emitted, so this must
            // stay between the two.
            program->noteBoundValues(static_cast<int32_t>(program->size()),
                                     boundValues(c, analyser->valueRange(c)), negateBound,
                                     c.getPosition());
        } catch (const UndefinedRangeException&) {
        } catch (const CannotEvaluateExpression&) {
        }
#endif
    }
    program->emit(none, Operation::CEXPR, strict ? 1 : 0);
}

ExpressionRef Compiler::compileClockTerm(const QAMO::expression_t& term,
                                         std::set<int32_t>& clocks) {
    // An absent clock compiles to the constant 0, the reference clock, and adds nothing to the
    // clock set.
    if (term.empty()) return makeConstant(0);
    CellSet cells;
    analyser->collectPossibleIndex(term, cells);
    // A clock variable evaluates to its own number, so evaluating the cells the term may index
    // yields the numbers of the clocks it may denote.
    evaluateCells(cells, clocks);
    return buildExpression(term);
}

// Gathers both sides into the form i - j ~ c and then expresses every comparison through upper
// bounds, strict or not. Lower bounds swap the clocks and negate the bound: x - y > 3 becomes y -
// x < -3. The clock sets must be swapped together with the clock expressions.
TCTLExpressionRef Compiler::compileClockConstraint(const QAMO::expression_t& e) {
    DifferenceForm parts;
    addDifferenceTerm(parts, e[0], true);
    addDifferenceTerm(parts, e[1], false);

    std::set<int32_t> clocksI;
    std::set<int32_t> clocksJ;
    ExpressionRef x = compileClockTerm(parts.i, clocksI);
    ExpressionRef y = compileClockTerm(parts.j, clocksJ);
    ExpressionRef bound;
    std::shared_ptr<const ValueSet> values;
    // Without a constant part the bound is exactly 0, so there is nothing to check against the
    // limit and the value set holds only 0.
    if (parts.c.empty()) {
        bound = makeConstant(0);
        values = std::make_shared<const ValueSet>(ValueSet::range(0, 0));
    } else {
        checkClockBound(e, parts.c);
        bound = buildExpression(parts.c);
        values = boundValues(parts.c, analyser->valueRange(parts.c));
    }
    const QAMO::position_t at = e.getPosition();
    // The value set passed along still describes the bound before negation. The flag after it is
    // true exactly where this negated bound is used.
    auto negated = [&] {
        return ExpressionRef(new Product(ExpressionRef(new Constant(-1)), bound));
    };
    // Comparisons of the network and of its queries log the differences
    // they are evaluated with, for the split set of the normalisation.
    std::shared_ptr<DifferenceBoundLog> log = system ? system->differenceBounds() : nullptr;
    auto formula = [&log](ClockConstraint constraint) {
        constraint.log = log;
        return TCTLExpressionRef(new ClockExpr(std::move(constraint)));
    };

    switch (e.getKind()) {
        case QAMO::LT:
        case QAMO::LEQ:
            return formula(ClockConstraint(x, y, bound, e.getKind() == QAMO::LT, clocksI, clocksJ,
                                           values, false, at));
        // An equality is two non-strict halves: x - y == 3 becomes x - y <= 3 and y - x <= -3.
        case QAMO::EQ:
            return makeAnd(
                formula(ClockConstraint(x, y, bound, false, clocksI, clocksJ, values, false, at)),
                formula(
                    ClockConstraint(y, x, negated(), false, clocksJ, clocksI, values, true, at)));
        // An inequality excludes one value, so either strict half suffices: x - y != 3 becomes x -
        // y < 3 or y - x < -3.
        case QAMO::NEQ:
            return TCTLExpressionRef(new OrExpr(
                formula(ClockConstraint(x, y, bound, true, clocksI, clocksJ, values, false, at)),
                formula(
                    ClockConstraint(y, x, negated(), true, clocksJ, clocksI, values, true, at))));
        case QAMO::GEQ:
        case QAMO::GT:
            return formula(ClockConstraint(y, x, negated(), e.getKind() == QAMO::GT, clocksJ,
                                           clocksI, values, true, at));
        default:
            throw Bug("Cannot normalise constraint of this kind");
    }
}

// Returns the conjunction of the non-integral guard conjuncts, or an empty expression when there
// are none. With an integer test a, the guard a && x < 3 yields just x < 3.
QAMO::expression_t Compiler::extractClockGuard(const QAMO::expression_t& guard) {
    // Conjunctions chain along their first operands, as long as the text:
    // down that chain by a loop, back up joining each right operand's part.
    std::vector<const QAMO::expression_t*> conjunctions;
    const QAMO::expression_t* first = &guard;
    while (first->getKind() == QAMO::AND) {
        conjunctions.push_back(first);
        first = &(*first)[0];
    }
    // Here first is the leftmost operand that is not a conjunction. Integral operands are left
    // out, because they are plain tests on variables and not clock conditions.
    const QAMO::type_t type = first->getType();
    QAMO::expression_t part =
        type.isGuard() && !type.isIntegral() ? *first : QAMO::expression_t();
    // Walking the chain backwards starts at the innermost conjunction, so the parts are joined in
    // the order of the text. Only right operands recurse, which ties the recursion depth to
    // right-hand nesting and not to the number of conjuncts.
    for (auto node = conjunctions.rbegin(); node != conjunctions.rend(); ++node) {
        QAMO::expression_t second = extractClockGuard((**node)[1]);
        if (part.empty()) {
            part = second;
        } else if (!second.empty()) {
            // A new conjunction is built only when both sides contribute; otherwise the one part
            // is passed up unchanged.
            part = QAMO::expression_t::createBinary(
                QAMO::AND, part, second, (**node).getPosition(),
                QAMO::type_t::createPrimitive(QAMO::TYPE_CONSTRAINT));
        }
    }
    return part;
}

// Appends to the system, so it can run only after the system has been created. A measure without a
// guard leaves the guard of its entry unset.
void Compiler::compileProgressMeasures(const std::list<QAMO::progress_t>& measures) {
    for (const QAMO::progress_t& progress : measures) {
        ProgressMeasure compiled;
        if (!progress.guard.empty()) compiled.guard = buildExpression(progress.guard);
        compiled.measure = buildExpression(progress.measure);
        system->progressMeasures.push_back(std::move(compiled));
    }
}

// Constants are checked against the limit of the clock count, which is known
// only once every process is declared: until then they are remembered.
void Compiler::checkClockBound(const QAMO::expression_t& where,
                               const QAMO::expression_t& constant) {
    if (constant.empty()) return;
    int32_t value = 0;
    // A bound whose value is not fixed at compile time is not judged here.
    if (!constantValue(constant, value)) return;
    // Widening comes before the absolute value because the magnitude of -2^31 does not fit in 32
    // bits.
    const int64_t magnitude = std::llabs(int64_t{value});
    if (clockConstantsChecked) {
        // The added one stands for the further clock the model checker may bring in after
        // compilation.
        if (magnitude > maxClockConstant(ClockInfo::size() + 1)) {
            throw CompileError("Clock constant is out of range", where.getPosition());
        }
    } else if (magnitude > largestClockConstant.first) {
        // Only a strictly larger magnitude replaces the remembered one, so among equal constants
        // the error points at the first one met.
        largestClockConstant = {magnitude, where.getPosition()};
    }
}

// Must run once all clocks of the network are declared, since the limit depends on their number.
// Setting the flag makes checkClockBound judge each later constant at once; startOver clears it
// for another pass.
void Compiler::checkClockConstants() {
    clockConstantsChecked = true;
    if (largestClockConstant.first > maxClockConstant(ClockInfo::size() + 1)) {
        throw CompileError("Clock constant is out of range", largestClockConstant.second);
    }
}

// A literal is read directly; any other expression counts as constant when its value range has a
// single member, such as 4..4. The output is written only when the result is true, and a range
// that cannot be found means the value is not constant.
bool Compiler::constantValue(const QAMO::expression_t& e, int32_t& value) {
    if (e.getKind() == QAMO::CONSTANT) {
        value = e.getValue();
        return true;
    }
    try {
        const QAMO::range_t range = analyser->valueRange(e);
        if (range.lower != range.upper) return false;
        value = range.lower;
        return true;
    } catch (const UndefinedRangeException&) {
        return false;
    } catch (const CannotEvaluateExpression&) {
        return false;
    }
}
