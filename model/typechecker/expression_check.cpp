/*
 * Computes the types of operator nodes bottom-up and reports operands that do not fit.
 * typeCheckExpression drives the walk and hands each node whose operands passed to checkOperator,
 * which picks a typing table or a check method by the node's kind and stores the resulting type. A
 * parent reads the types stored on its operands, so children must be done first. The tables signal
 * failure with an unknown type, which checkOperator turns into an error.
 */
#include <vector>

#include "model/typechecker/expression_predicates.h"
#include "model/typechecker/type_checker.h"
#include "model/typechecker/type_predicates.h"

namespace QAMO {

namespace {

// Operand classes of the typing tables, seen through prefixes, ranges, labels
// and references.
bool isInt(const type_t& t) {
    return t.is(TYPE_INT);
}

bool isClock(const type_t& t) {
    return t.is(TYPE_CLOCK);
}

bool isDiff(const type_t& t) {
    return t.is(TYPE_DIFF);
}

bool isInvariantOrRate(const type_t& t) {
    return t.isInvariant() || t.is(TYPE_INVARIANT_RATE);
}

type_t primitive(kind_t kind) {
    return type_t::createPrimitive(kind);
}

// The tables of operators whose result depends on operand classes alone.  An
// unknown result means no row applies.
type_t arithmeticResult(kind_t kind, const type_t& t0, const type_t& t1) {
    // The integral row comes first, so two booleans add up to TYPE_INT. The clock rows ask for
    // TYPE_INT itself.
    bool integral = t0.isIntegral() && t1.isIntegral();
    switch (kind) {
        case PLUS:
            if (integral) return primitive(TYPE_INT);
            if ((isInt(t0) && isClock(t1)) || (isClock(t0) && isInt(t1))) {
                return primitive(TYPE_CLOCK);
            }
            if ((isDiff(t0) && isInt(t1)) || (isInt(t0) && isDiff(t1))) {
                return primitive(TYPE_DIFF);
            }
            return type_t();
        case MINUS:
            if (integral) return primitive(TYPE_INT);
            // With clocks x and y, x - 3 is again a clock and x - y a difference, but 3 - x
            // matches no row and ends as a type error.
            if (isClock(t0) && isInt(t1)) return primitive(TYPE_CLOCK);
            if ((isDiff(t0) && isInt(t1)) || (isInt(t0) && isDiff(t1)) ||
                (isClock(t0) && isClock(t1))) {
                return primitive(TYPE_DIFF);
            }
            return type_t();
        default:  // the operators defined on integers only
            return integral ? primitive(TYPE_INT) : type_t();
    }
}

type_t logicResult(kind_t kind, const type_t& t0, const type_t& t1) {
    if (kind == AND) {
        // Rows run from the narrowest class to the widest and the first match wins; moving a wide
        // row up would hide the narrower result.
        if (t0.isIntegral() && t1.isIntegral()) return primitive(TYPE_BOOL);
        if (t0.isInvariant() && t1.isInvariant()) return primitive(TYPE_INVARIANT);
        if (isInvariantOrRate(t0) && isInvariantOrRate(t1)) {
            return primitive(TYPE_INVARIANT_RATE);
        }
        if (t0.isGuard() && t1.isGuard()) return primitive(TYPE_GUARD);
        if (t0.isConstraint() && t1.isConstraint()) return primitive(TYPE_CONSTRAINT);
        return type_t();
    }
    // A disjunction stays an invariant or a guard only with the clock
    // condition on its right.
    if (t0.isIntegral() && t1.isIntegral()) return primitive(TYPE_BOOL);
    // With a clock x and an integer i, i == 1 || x < 5 gives TYPE_INVARIANT, while x < 5 || i == 1
    // misses this row and the next and can only become TYPE_CONSTRAINT.
    if (t0.isIntegral() && t1.isInvariant()) return primitive(TYPE_INVARIANT);
    if (t0.isIntegral() && t1.isGuard()) return primitive(TYPE_GUARD);
    if (t0.isConstraint() && t1.isConstraint()) return primitive(TYPE_CONSTRAINT);
    return type_t();
}

// Clock comparisons keep the classes that reduce to x - y ~ c: an upper bound
// on a clock is an invariant, a lower bound only a guard.
type_t relationResult(kind_t kind, const type_t& t0, const type_t& t1) {
    if (t0.isIntegral() && t1.isIntegral()) return primitive(TYPE_BOOL);
    bool diffAndInt = (isDiff(t0) && isInt(t1)) || (isInt(t0) && isDiff(t1));
    bool upper = kind == LT || kind == LEQ;
    bool clockLeft = isClock(t0) && isInt(t1);
    bool clockRight = isInt(t0) && isClock(t1);
    // Swapping the sides swaps the bound: x < 5 and 5 > x take this row, while 5 < x and x > 5
    // take the guard row below.
    if ((isClock(t0) && isClock(t1)) || diffAndInt || (upper ? clockLeft : clockRight)) {
        return primitive(TYPE_INVARIANT);
    }
    if (upper ? clockRight : clockLeft) return primitive(TYPE_GUARD);
    return type_t();
}

bool rateTyped(const type_t& t) {
    // RATE does double duty as an expression kind and as the type kind given to such expressions.
    return t.is(RATE);
}

bool isRelation(kind_t kind) {
    return kind == LT || kind == LEQ || kind == GEQ || kind == GT;
}

bool isIntegerOperator(kind_t kind) {
    switch (kind) {
        case MULT:
        case DIV:
        case MOD:
        case BIT_AND:
        case BIT_OR:
        case BIT_XOR:
        case BIT_LSHIFT:
        case BIT_RSHIFT:
        case MIN:
        case MAX:
            return true;
        default:
            return false;
    }
}

bool isCompoundAssignment(kind_t kind) {
    // Depends on the order of kind_t: the other compound assignments must lie after ASSPLUS and up
    // to ASSRSHIFT. ASSPLUS itself is excluded because it also accepts cost variables and has its
    // own branch.
    return kind > ASSPLUS && kind <= ASSRSHIFT;
}

bool isIncrement(kind_t kind) {
    return kind == POSTINCREMENT || kind == PREINCREMENT || kind == POSTDECREMENT ||
           kind == PREDECREMENT;
}

}  // namespace

bool TypeChecker::typeCheckExpression(expression_t expression) {
    // Bottom-up with a work list instead of recursion: operator chains can be
    // as long as the model text. Every operand is checked, left to right, so
    // every error below a node is reported; a node with a failed operand is
    // not checked (nor reported) itself.
    struct Open {
        expression_t node;
        uint32_t next;
        bool operandsOk;
    };
    if (expression.empty()) {
        return true;
    }
    std::vector<Open> open;
    open.push_back({expression, 0, true});
    bool ok = true;
    for (;;) {
        Open& top = open.back();
        if (top.next < top.node.getSize()) {
            // The operand is copied out and next advanced before the push, because push_back may
            // move the elements and leave top dangling; the loop then fetches it anew.
            expression_t operand = top.node[top.next++];
            if (!operand.empty()) {
                open.push_back({operand, 0, true});
            }
            continue;
        }
        // For a + b * c the order is a, b, c, the product, the sum. If b fails, c is still
        // checked, but the product is skipped and marks the sum, which is skipped too.
        ok = top.operandsOk && checkOperator(top.node);
        open.pop_back();
        if (open.empty()) {
            return ok;
        }
        if (!ok) {
            open.back().operandsOk = false;
        }
    }
}

bool TypeChecker::checkOperator(expression_t expression) {
    const kind_t kind = expression.getKind();
    auto operandType = [&expression](uint32_t i) {
        // Absent operands read as the unknown type, so unary operators can share this code with
        // binary ones.
        return i < expression.getSize() && !expression[i].empty() ? expression[i].getType()
                                                                  : type_t();
    };
    const type_t t0 = operandType(0);
    const type_t t1 = operandType(1);
    // Stays unknown until a branch finds a type; a branch that leaves it so gets the common error
    // at the end.
    type_t result;

    if (kind == PLUS || kind == MINUS || isIntegerOperator(kind)) {
        result = arithmeticResult(kind, t0, t1);
    } else if (kind == AND || kind == OR) {
        result = logicResult(kind, t0, t1);
    } else if (isRelation(kind)) {
        result = relationResult(kind, t0, t1);
    } else if (kind == EQ || kind == NEQ) {
        bool clockPair = (isClock(t0) && isClock(t1)) || (isClock(t0) && isInt(t1)) ||
                         (isInt(t0) && isClock(t1)) || (isDiff(t0) && isInt(t1)) ||
                         (isInt(t0) && isDiff(t1));
        if (equalityCompatible(t0, t1)) {
            result = primitive(TYPE_BOOL);
        } else if (clockPair) {
            // With a clock x, x == 5 is a guard, but x != 5 leaves two separate intervals and is
            // only a constraint.
            result = primitive(kind == EQ ? TYPE_GUARD : TYPE_CONSTRAINT);
        } else if (kind == EQ && ((rateTyped(t0) && isInt(t1)) || (isInt(t0) && rateTyped(t1)))) {
            result = primitive(TYPE_INVARIANT_RATE);
        }
    } else if (kind == NOT) {
        if (t0.isIntegral()) {
            result = primitive(TYPE_BOOL);
        } else if (t0.isConstraint()) {
            // Negation is not resolved into the opposite comparison, so !(x < 5) is a constraint
            // although x >= 5 is a guard.
            result = primitive(TYPE_CONSTRAINT);
        }
    } else if (kind == UNARY_MINUS) {
        if (t0.isIntegral()) {
            result = primitive(TYPE_INT);
        }
    } else if (kind == RATE) {
        if (t0.is(TYPE_COST)) {
            result = primitive(RATE);
        }
    } else if (kind == FORALL || kind == EXISTS) {
        if (!checkQuantifier(expression, result)) return false;
    } else if (kind == ASSIGN || kind == ASSPLUS || isCompoundAssignment(kind)) {
        if (!checkAssignment(expression, result)) return false;
    } else if (isIncrement(kind)) {
        if (!isLeftValue(expression[0])) {
            handleError(expression[0], "Left hand side value expected");
            return false;
        }
        if (!isInt(t0)) {
            handleError(expression, "Integer expected");
            return false;
        }
        result = primitive(TYPE_INT);
    } else if (kind == ARRAY) {
        if (!checkArrayElement(expression, result)) return false;
    } else if (kind == INLINEIF) {
        if (!t0.isIntegral()) {
            handleError(expression, "First argument of inline if must be an integer");
            return false;
        }
        if (!inlineIfCompatible(t1, operandType(2))) {
            handleError(expression, "Incompatible arguments to inline if");
            return false;
        }
        // The branches need only be compatible with each other; the node takes the type of the
        // first one.
        result = t1;
    } else if (kind == COMMA) {
        for (uint32_t i = 0; i < 2; ++i) {
            type_t t = operandType(i);
            if (!typeHoldsValue(t) && !t.is(TYPE_VOID)) {
                handleError(expression[i], "Incompatible type for comma expression");
                return false;
            }
        }
        result = t1;
    } else if (kind == FUNCALL) {
        // A call keeps the result type the builder gave it.
        return checkCall(expression);
    } else {
        // Leaves, lists, records, synchronisations and the property operators
        // keep the types they were built with.
        return true;
    }

    if (result.unknown()) {
        handleError(expression, "Type error");
        return false;
    }
    // The handle was passed by value, so this relies on copies sharing their node: parents and
    // callers read the type from their own handles.
    expression.setType(result);
    return true;
}

bool TypeChecker::checkQuantifier(expression_t& expression, type_t& result) {
    symbol_t bound = expression[0].getSymbol();
    if (!bound.isNull()) {
        checkDeclaredType(bound.getType(), false);
    }
    const expression_t& body = expression[1];
    type_t t = body.getType();
    // A forall acts like a conjunction and keeps the body's invariant or guard class; an exists
    // over the same body acts like a disjunction and drops to TYPE_CONSTRAINT.
    if (t.isIntegral()) {
        result = primitive(TYPE_BOOL);
    } else if (expression.getKind() == FORALL && t.isInvariant()) {
        result = primitive(TYPE_INVARIANT);
    } else if (expression.getKind() == FORALL && t.isGuard()) {
        result = primitive(TYPE_GUARD);
    } else if (t.isConstraint()) {
        result = primitive(TYPE_CONSTRAINT);
    } else {
        // The result stays unknown here, so checkOperator adds a type error and fails the
        // quantifier.
        handleError(body, "Boolean expected");
    }
    if (!hasNoSideEffect(body)) {
        handleError(body, "Expression must be side effect free");
    }
    return true;
}

bool TypeChecker::checkAssignment(expression_t& expression, type_t& result) {
    const kind_t kind = expression.getKind();
    const type_t t0 = expression[0].getType();
    const type_t t1 = expression[1].getType();
    if (kind == ASSIGN) {
        // Compatibility is tested before assignability and the first failure returns, so a plain
        // assignment gives one error at most.
        if (!assignmentCompatible(t0, t1)) {
            handleError(expression, "Incompatible types");
            return false;
        }
        if (!isLeftValue(expression[0])) {
            handleError(expression[0], "Left hand side value expected");
            return false;
        }
    } else if (kind == ASSPLUS) {
        // Reported, but the node is still typed: the expression counts as well
        // typed.
        if ((!t0.is(TYPE_INT) && !t0.is(TYPE_COST)) || !t1.isIntegral()) {
            handleError(expression,
                        "Increment operator can only be used for integer and cost variables.");
        } else if (!isLeftValue(expression[0])) {
            handleError(expression[0], "Left hand side value expected");
        }
    } else {
        if (!t0.isIntegral() || !t1.isIntegral()) {
            handleError(expression, "Non-integer types must use regular assignment operator");
            return false;
        }
        if (!isLeftValue(expression[0])) {
            handleError(expression[0], "Left hand side value expected");
            return false;
        }
    }
    // An assignment has the type of its left side, so in a = b = 1 the type of b is what a is
    // checked against.
    result = t0;
    return true;
}

bool TypeChecker::checkArrayElement(expression_t& expression, type_t& result) {
    const type_t t0 = expression[0].getType();
    const type_t t1 = expression[1].getType();
    if (!t0.is(ARRAY)) {
        handleError(expression[0], "Array expected");
        return false;
    }
    // Set before the index is judged, because the last path below reports an error and still
    // returns true, with the element type in place.
    result = t0.getSub();
    type_t size = t0.getArraySize();
    if (size.is(TYPE_INT) && t1.isIntegral()) {
        return true;
    }
    if (size.is(TYPE_SCALAR) && t1.is(TYPE_SCALAR)) {
        if (sameScalarSet(size, t1)) {
            return true;
        }
        handleError(expression[1], "Incompatible type");
        return false;
    }
    // Any other pairing is reported, yet the element keeps its type.
    handleError(expression[1], "Incompatible type");
    return true;
}

bool TypeChecker::checkCall(expression_t& expression) {
    type_t type = expression[0].getType();
    if (!type.is(TYPE_FUNCTION)) {
        return true;
    }
    type_t callee = type.strip();
    // A call whose argument count is wrong was reported when it was built: only
    // the arguments it has are paired with parameters.
    uint32_t arguments = expression.getSize() - 1;
    // Child 0 is the result, hence the minus one; the test for zero keeps the unsigned subtraction
    // from wrapping.
    uint32_t parameters = callee.size() > 0 ? callee.size() - 1 : 0;
    bool ok = true;
    // Operand 0 is the callee, so argument and parameter share the same index. With two parameters
    // and three arguments, i takes 1 and 2. A misfit does not stop the loop, so later arguments
    // are reported too.
    for (uint32_t i = 1; i <= arguments && i <= parameters; ++i) {
        if (!checkArgument(callee[i], expression[i])) {
            ok = false;
        }
    }
    return ok;
}

}  // namespace QAMO
