// Byte code of model expressions. Every expression's code has the net stack
// effect of one push: the accumulator's old content goes onto the stack and
// the expression's value, or the first slot index of the storage it
// denotes, stands in the accumulator. Jump targets are taken with label(),
// which keeps the peephole optimiser from combining across them.

#include <cstdint>
#include <limits>

#include <boost/format.hpp>

#include "verifier/compiler/arithmetic_operator.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/difference_form.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/substitute_constant.h"
#include "verifier/compiler/variable.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"
#include "verifier/model/compile_error.h"

namespace {

// Translates an expression tree into code for a machine with an accumulator and a stack.
// emitExpression runs down the chain of first operands, has emitForm emit the innermost one, and
// then lets emitAfterFirstOperand add the rest of the chain, innermost first. The Symbol pointer
// handed back ties the methods together: null means a value was left, while a node means the index
// of storage with that node's shape. emitValue loads such storage and emitReference insists on it.
// Branching forms emit jumps with a provisional operand and fill it in once the target is known.
int32_t wrappingNegation(int32_t value) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

bool isBool(const QAMO::type_t& type) {
    return type.is(QAMO::TYPE_BOOL);
}

// A clock comparison, compiled in difference form rather than as a value.
bool isClockComparison(const QAMO::expression_t& e) {
    // A guard that is also integral does not count: it is compiled as an ordinary value.
    const QAMO::type_t type = e.getType();
    return type.isGuard() && !type.isIntegral();
}

// The forms whose code starts with their first operand's code: a chain of
// them along first operands (v + v + ... + v, a && b && ..., imply, the comma)
// is emitted by a loop, since a chain can be as long as the model text.
bool continuesChain(const QAMO::expression_t& e) {
    switch (e.getKind()) {
        // Decided before the clock test below, because a conjunction of clock comparisons can have
        // a guard type itself without being a comparison.
        case QAMO::AND:
        case QAMO::OR:
            return true;
        // A quantifier is unrolled by emitQuantifier, so it starts with an instance of its body
        // and not with operand 0, the bound variable.
        case QAMO::FORALL:
        case QAMO::EXISTS:
            return false;
        default:
            break;
    }
    if (isClockComparison(e)) return false;
    if (isArithmeticOperator(e.getKind())) return true;
    switch (e.getKind()) {
        case QAMO::LT:
        case QAMO::LEQ:
        case QAMO::GEQ:
        case QAMO::GT:
        case QAMO::NOT:
        case QAMO::UNARY_MINUS:
        case QAMO::COMMA:
            return true;
        case QAMO::EQ:
        case QAMO::NEQ: {
            // Only operands that are plain values belong here; records and arrays must stay
            // references for the slotwise comparison in emitForm.
            const QAMO::type_t operand = e[0].getType();
            return operand.isIntegral() || operand.is(QAMO::TYPE_SCALAR);
        }
        default:
            return false;
    }
}

}  // namespace

// For v + w + u, parsed as (v + w) + u, the loop collects the outer and then the inner sum and
// stops at v. The code is then v, w, PLUS, u, PLUS. Recursion is left to the other operands, so a
// long chain does not deepen the call stack.
Symbol* Compiler::emitExpression(const QAMO::expression_t& e) {
    std::vector<const QAMO::expression_t*> chain;
    const QAMO::expression_t* first = &e;
    while (continuesChain(*first)) {
        chain.push_back(first);
        first = &(*first)[0];
    }
    Symbol* shape = emitForm(*first);
    // Collected from the outside in, emitted from the inside out; each step receives the shape
    // that the step before it left.
    for (auto node = chain.rbegin(); node != chain.rend(); ++node) {
        shape = emitAfterFirstOperand(**node, shape);
    }
    return shape;
}

// The rest of a chain form's code, its first operand's code just emitted,
// leaving the storage `first`, or a value when that is null.
Symbol* Compiler::emitAfterFirstOperand(const QAMO::expression_t& e, Symbol* first) {
    const QAMO::position_t at = e.getPosition();
    const QAMO::kind_t kind = e.getKind();
    // Handled before the load below, since the first operand's result is thrown away. POP undoes
    // its push, so the second operand's push is the only net effect, and the comma may still
    // denote storage.
    if (kind == QAMO::COMMA) {
        program->emit(at, Operation::POP);
        return emitExpression(e[1]);
    }
    // The first operand's value, as emitValue leaves it.
    if (first != nullptr) program->emit(e[0].getPosition(), Operation::LOADN, first->size);
    switch (kind) {
        case QAMO::AND: {
            // JMPZ consumes the value it tests, so a copy is tested and the original remains as
            // the result when the jump is taken. Both paths thus reach the label with the same
            // stack depth.
            program->emit(at, Operation::COPY);
            const int32_t jump = program->label();
            program->emit(at, Operation::JMPZ, 0);
            emitValue(e[1]);
            program->emit(at, Operation::AND);
            // The jump's operand is the slot after its opcode, hence jump + 1.
            program->patch(jump + 1, program->label());
            return nullptr;
        }
        case QAMO::OR: {
            // not (not a and not b); a non-zero a skips b.
            program->emit(at, Operation::NOT);
            // With a = 5 the first NOT gives 0, the jump is taken and the last NOT gives 1. With a
            // = 0 and b = 3 the values are 1, then 0 for not b, then 0 after AND, and finally 1.
            program->emit(at, Operation::COPY);
            const int32_t jump = program->label();
            program->emit(at, Operation::JMPZ, 0);
            emitValue(e[1]);
            program->emit(at, Operation::NOT);
            program->emit(at, Operation::AND);
            program->patch(jump + 1, program->label());
            program->emit(at, Operation::NOT);
            return nullptr;
        }
        case QAMO::MINUS:
            // Subtraction is adding the negated operand: 5 - 3 becomes 5 + (-3).
            emitValue(e[1]);
            program->emit(at, Operation::UMINUS);
            program->emit(at, Operation::PLUS);
            return nullptr;
        case QAMO::GEQ:
        case QAMO::GT:
            emitValue(e[1]);
            // Uses the opposite comparison and negates it, which keeps the operands in source
            // order: 4 >= 4 is not (4 < 4), so 1.
            program->emit(at, kind == QAMO::GEQ ? Operation::LT : Operation::LE);
            program->emit(at, Operation::NOT);
            return nullptr;
        case QAMO::EQ:
        case QAMO::NEQ:
            emitValue(e[1]);
            program->emit(at, Operation::EQ);
            if (kind == QAMO::NEQ) program->emit(at, Operation::NOT);
            return nullptr;
        case QAMO::NOT:
            program->emit(at, Operation::NOT);
            return nullptr;
        case QAMO::UNARY_MINUS:
            program->emit(at, Operation::UMINUS);
            return nullptr;
        default:
            emitValue(e[1]);
            program->emit(at, binaryOperation(kind));
            return nullptr;
    }
}

// One form that does not continue a chain.
Symbol* Compiler::emitForm(const QAMO::expression_t& e) {
    const QAMO::position_t at = e.getPosition();
    const QAMO::kind_t kind = e.getKind();
    // Tested before the guard type, as a quantifier over clock comparisons can have that type too.
    if (kind == QAMO::FORALL || kind == QAMO::EXISTS) {
        emitQuantifier(e);
        return nullptr;
    }

    const QAMO::type_t type = e.getType();
    if (type.isGuard() && !type.isIntegral()) {
        // A clock comparison, in difference form.
        DifferenceForm parts;
        // A form without two operands leaves `parts` unfilled and falls to the Bug in the default
        // case.
        if (e.getSize() == 2) {
            addDifferenceTerm(parts, e[0], true);
            addDifferenceTerm(parts, e[1], false);
        }
        switch (kind) {
            case QAMO::LT:
            case QAMO::LEQ:
                checkClockBound(e, parts.c);
                emitClockConstraint(parts.i, parts.j, false, parts.c, kind == QAMO::LT);
                break;
            case QAMO::GEQ:
            case QAMO::GT:
                checkClockBound(e, parts.c);
                // A lower bound is an upper bound on the reversed difference: i - j > 3 holds
                // exactly when j - i < -3. So the clocks are swapped, the flag is set and
                // strictness is kept.
                emitClockConstraint(parts.j, parts.i, true, parts.c, kind == QAMO::GT);
                break;
            case QAMO::EQ:
                checkClockBound(e, parts.c);
                emitClockConstraint(parts.i, parts.j, false, parts.c, false);
                // Equality is the conjunction of the two non-strict bounds, one in each direction.
                emitClockConstraint(parts.j, parts.i, true, parts.c, false);
                program->emit(at, Operation::AND);
                break;
            default:
                throw Bug(boost::format("Cannot normalise %1%") % e.toString(false));
        }
        return nullptr;
    }

    switch (kind) {
        case QAMO::EQ:
        case QAMO::NEQ: {
            // Records and arrays, compared slot by slot.
            Symbol* shape = emitReference(e[0]);
            emitReference(e[1]);
            // The size comes from the left side alone, so both sides must have the same layout.
            program->emit(at, Operation::COMPAREN, shape->size);
            if (kind == QAMO::NEQ) program->emit(at, Operation::NOT);
            return nullptr;
        }
        case QAMO::CONSTANT:
            program->emit(at, Operation::PUSH, e.getValue());
            return nullptr;
        case QAMO::SYNC:
            emitValue(e[0]);
            // The sign of the value left behind tells the two directions of a synchronisation
            // apart.
            if (e.getSync() == 0) program->emit(at, Operation::UMINUS);
            return nullptr;
        case QAMO::IDENTIFIER: {
            Symbol* node = scope->lookup(e.getSymbol());
            if (node == nullptr) throw Bug("Unknown identifier");
            program->emit(at, Operation::PUSH, node->getAbsoluteOffset());
            // The slot of a reference holds the index of its target. If slot 7 holds 20, LOAD
            // leaves 20, and the first child describes the storage found there.
            if (node->reference) {
                program->emit(at, Operation::LOAD);
                node = node->firstChild.get();
            }
            return node;
        }
        case QAMO::ARRAY: {
            Symbol* array = emitReference(e[0]);
            emitValue(e[1]);
            // Shifts the index to start at zero: with bounds [2,5], a[4] becomes position 2 of 4.
            // The negation wraps because the smallest 32-bit integer has no positive counterpart.
            program->emit(at, Operation::PUSH, wrappingNegation(array->lower));
            program->emit(at, Operation::PLUS);
            Symbol* element = array->firstChild.get();
            // Computed in 64 bits and clamped: the full 32-bit range has 4294967296 elements and
            // is passed as 2147483647, and an empty range as 0.
            const int64_t count = int64_t{array->upper} - array->lower + 1;
            program->emit(at, Operation::ARRAY,
                          static_cast<int32_t>(std::min<int64_t>(
                              std::max<int64_t>(count, 0), std::numeric_limits<int32_t>::max())),
                          element->size);
            return element;
        }
        case QAMO::DOT: {
            Symbol* record = emitReference(e[0]);
            Symbol* field = record->findField(e.getIndex());
            if (field == nullptr) throw Bug("Unknown record field");
            program->emit(at, Operation::PUSH, field->offset);
            program->emit(at, Operation::PLUS);
            // As with identifiers, a reference field holds an index that must be loaded before the
            // target can be used.
            if (field->reference) {
                program->emit(at, Operation::LOAD);
                field = field->firstChild.get();
            }
            return field;
        }
        case QAMO::ASSIGN:
            return emitAssignment(e);
        case QAMO::ASSPLUS:
        case QAMO::ASSMINUS: {
            describeCompoundAssignment(e);
            Symbol* target = emitReference(e[0]);
            emitValue(e[1]);
            // INCREMENT adds, so x -= 3 is emitted as adding -3.
            if (kind == QAMO::ASSMINUS) program->emit(at, Operation::UMINUS);
            program->emit(at, Operation::INCREMENT);
            return target;
        }
        case QAMO::ASSMULT:
        case QAMO::ASSDIV:
        case QAMO::ASSMOD:
        case QAMO::ASSAND:
        case QAMO::ASSOR:
        case QAMO::ASSXOR:
        case QAMO::ASSLSHIFT:
        case QAMO::ASSRSHIFT: {
            describeCompoundAssignment(e);
            Symbol* target = emitReference(e[0]);
            // The target is evaluated once and its index copied, so side effects in it, as in
            // a[i++] *= 2, happen once. The old value is loaded before the right side runs.
            program->emit(at, Operation::COPY);
            program->emit(at, Operation::LOAD);
            emitValue(e[1]);
            program->emit(at, binaryOperation(kind));
            // Two NOTs bring any non-zero result to 1, the form in which a bool is stored: 4
            // becomes 0, then 1.
            if (isBool(e[0].getType())) {
                program->emit(at, Operation::NOT);
                program->emit(at, Operation::NOT);
            }
            program->emit(at, Operation::STORE);
            return target;
        }
        case QAMO::PREINCREMENT:
        case QAMO::PREDECREMENT: {
            describeCompoundAssignment(e);
            Symbol* target = emitReference(e[0]);
            program->emit(at, Operation::COPY);
            program->emit(at, Operation::LOAD);
            program->emit(at, Operation::PUSH, kind == QAMO::PREINCREMENT ? 1 : -1);
            program->emit(at, Operation::PLUS);
            program->emit(at, Operation::STORE);
            // STORE leaves the index, so the result is still the variable and can be used as a
            // reference.
            return target;
        }
        case QAMO::POSTINCREMENT:
        case QAMO::POSTDECREMENT:
            describeCompoundAssignment(e);
            emitReference(e[0]);
            // For x = 5 in slot 7 the top entries run: 7 7, 7 5, then 5 7 after SWAP. The new
            // value 6 is built above them and stored, which leaves 5 7, and POP drops the index so
            // that the old value 5 remains.
            program->emit(at, Operation::COPY);
            program->emit(at, Operation::LOAD);
            program->emit(at, Operation::SWAP);
            program->emit(at, Operation::COPY);
            program->emit(at, Operation::LOAD);
            program->emit(at, Operation::PUSH, kind == QAMO::POSTINCREMENT ? 1 : -1);
            program->emit(at, Operation::PLUS);
            program->emit(at, Operation::STORE);
            program->emit(at, Operation::POP);
            return nullptr;
        case QAMO::INLINEIF:
            return emitInlineIf(e);
        case QAMO::LIST:
            emitList(e);
            return nullptr;
        case QAMO::FUNCALL:
            return emitCall(e);
        default:
            throw Bug("Cannot build expression");
    }
}

void Compiler::emitValue(const QAMO::expression_t& e) {
    if (Symbol* shape = emitExpression(e))
        program->emit(e.getPosition(), Operation::LOADN, shape->size);
}

Symbol* Compiler::emitReference(const QAMO::expression_t& e) {
    Symbol* shape = emitExpression(e);
    if (shape == nullptr) throw Bug("Expression does not evaluate to a reference");
    return shape;
}

// Unrolls the quantifier: the body is emitted once per value of the variable, with that value put
// in its place. The bounds must therefore be computable at compile time, and the code grows with
// the range.
void Compiler::emitQuantifier(const QAMO::expression_t& e) {
    const QAMO::position_t at = e.getPosition();
    const bool forall = e.getKind() == QAMO::FORALL;
    const QAMO::symbol_t variable = e[0].getSymbol();
    auto [lowerBound, upperBound] = variable.getType().getRange();
    const int64_t lo = evaluateConstant(lowerBound);
    const int64_t hi = evaluateConstant(upperBound);
    // Over an empty range forall is true and exists is false.
    if (lo > hi) {
        program->emit(at, Operation::PUSH, forall ? 1 : 0);
        return;
    }
    // Stays alive until the method returns, so it spans the emission of all instances, nested
    // quantifiers included.
    const QuantifierNest nest(*this, e, hi - lo + 1);
    std::vector<int32_t> exits;
    for (int64_t k = lo; k < hi; ++k) {
        emitValue(substituteConstant(e[1], variable, static_cast<int32_t>(k)));
        // The exit is taken on zero: a false instance settles forall, and a true one, negated
        // here, settles exists.
        if (!forall) program->emit(at, Operation::NOT);
        exits.push_back(program->label());
        program->emit(at, Operation::JMPZ, 0);
    }
    // The last instance needs no test, since once the others have not decided the matter its value
    // is the result.
    emitValue(substituteConstant(e[1], variable, static_cast<int32_t>(hi)));
    const int32_t end = program->label();
    program->emit(at, Operation::JMP, 0);
    const int32_t early = program->label();
    // JMPZ has consumed the deciding value, so this path must push a result of its own to match
    // the depth of the other one, which jumps over it.
    program->emit(at, Operation::PUSH, forall ? 0 : 1);
    for (int32_t exit : exits) program->patch(exit + 1, early);
    program->patch(end + 1, program->label());
}

Symbol* Compiler::emitAssignment(const QAMO::expression_t& e) {
    const QAMO::position_t at = e.getPosition();
    describeAssignment(e[0], e[1]);
    // The target comes first, so its side effects precede those of the right side and its index
    // lies beneath the value for STORE.
    Symbol* target = emitReference(e[0]);
    const QAMO::type_t type = e[0].getType();
    if (type.is(QAMO::TYPE_INT) || type.is(QAMO::TYPE_SCALAR) || type.is(QAMO::TYPE_CLOCK)) {
        if (type.is(QAMO::TYPE_CLOCK)) checkClockBound(e, e[1]);
        emitValue(e[1]);
        program->emit(at, Operation::STORE);
    } else if (type.is(QAMO::TYPE_BOOL)) {
        emitValue(e[1]);
        if (isBool(e.getType())) {
            program->emit(at, Operation::NOT);
            program->emit(at, Operation::NOT);
        }
        program->emit(at, Operation::STORE);
    } else if (type.is(QAMO::TYPE_STRUCT) || type.is(QAMO::ARRAY)) {
        // Storage on the right is copied from index to index; otherwise the values already lie on
        // the stack, as emitList leaves them, and are stored from there.
        if (emitExpression(e[1]) != nullptr) {
            program->emit(at, Operation::ASSIGNN, target->size);
        } else {
            program->emit(at, Operation::STOREN, target->size);
        }
    } else {
        throw Bug("Not supported");
    }
    return target;
}

Symbol* Compiler::emitInlineIf(const QAMO::expression_t& e) {
    const QAMO::position_t at = e.getPosition();
    emitValue(e[0]);
    const int32_t toElse = program->label();
    program->emit(at, Operation::JMPZ, 0);
    Symbol* first = emitExpression(e[1]);
    // What the first branch must end with depends on the second, which is not emitted yet, so
    // three slots are kept: enough for a LOAD and a jump with its operand.
    const int32_t placeholders = program->reserve(at, 3);
    program->patch(toElse + 1, program->label());
    Symbol* second = emitExpression(e[2]);
    // The branches must leave the same kind of result. Here the first left a value, so the second
    // is loaded as well; the first branch jumps past this LOAD.
    if (second != nullptr && first == nullptr) program->emit(at, Operation::LOAD);
    const int32_t end = program->label();
    if (first != nullptr && second == nullptr) {
        // The reverse case: the first branch left storage and the second a value, so the first is
        // loaded before it jumps to the end.
        program->getCode(placeholders) = opcode(Operation::LOAD);
        program->getCode(placeholders + 1) = opcode(Operation::JMP);
        program->getCode(placeholders + 2) = end;
        return nullptr;
    }
    program->getCode(placeholders) = opcode(Operation::JMP);
    program->getCode(placeholders + 1) = end;
    // Fills the spare slot; it lies behind the jump and is not executed.
    program->getCode(placeholders + 2) = opcode(Operation::NOP);
    return first;
}

// Leaves the elements' values one after another. A nested list such as {1, {2, 3}} comes out flat
// as 1, 2, 3.
void Compiler::emitList(const QAMO::expression_t& e) {
    const QAMO::type_t type = e.getType();
    if (type.is(QAMO::ARRAY)) {
        auto [lowerBound, upperBound] = type.getArraySize().getRange();
        const int64_t lower = evaluateConstant(lowerBound);
        const int64_t upper = evaluateConstant(upperBound);
        // An array over [0,3] needs four elements, so {1, 2, 3} raises the error. Lists of other
        // types are not counted here.
        if (upper - lower + 1 != int64_t{e.getSize()}) {
            throw CompileError("Wrong number of elements in array initialiser", e.getPosition());
        }
    }
    for (uint32_t k = 0; k < e.getSize(); ++k) emitValue(e[k]);
}
