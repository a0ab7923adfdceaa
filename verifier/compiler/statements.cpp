// Function bodies. Forward jumps are emitted with the operand 0 and patched
// once their target is known; every target is taken with label(), so the
// peephole optimiser never rewrites code a jump lands in.

#include <limits>

#include "verifier/compiler/compiler.h"
#include "verifier/compiler/program.h"
#include "verifier/model/bug.h"

namespace {

// Negates in unsigned arithmetic, where the smallest int32_t maps to itself; a plain minus would
// overflow on it. Adding the result to an equal value still wraps to 0, which the iteration's exit
// test relies on.
int32_t wrappingNegation(int32_t value) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(value));
}

}  // namespace

int32_t Compiler::visitEmptyStatement(QAMO::EmptyStatement*) {
    return 0;
}

int32_t Compiler::visitExprStatement(QAMO::ExprStatement* statement) {
    emitExpression(statement->expression);
    // Only the side effects are wanted, so the value is dropped and the stack is back at its
    // earlier depth.
    program->emit(statement->expression.getPosition(), Operation::POP);
    return 0;
}

int32_t Compiler::visitReturnStatement(QAMO::ReturnStatement* statement) {
    const QAMO::expression_t& value = statement->value;
    if (!value.empty()) {
        describeReturn(value);
        const QAMO::position_t at = value.getPosition();
        // The value is stored as it is: a bool result slot refuses an
        // integer other than 0 and 1.
        program->emit(at, Operation::LID, scope->getAbsoluteOffset() + scope->returnLink);
        Symbol* shape = emitExpression(value);
        // A symbol means the value spans shape->size cells and is copied as a block; null means a
        // single value. Either way the destination pushed by LID lies below it.
        if (shape != nullptr) {
            program->emit(at, Operation::ASSIGNN, shape->size);
        } else {
            program->emit(at, Operation::STORE);
        }
    }
    program->emit(QAMO::position_t(), Operation::RETURN);
    return 0;
}

int32_t Compiler::visitIterationStatement(QAMO::IterationStatement* statement) {
    const QAMO::position_t none;
    auto [lowerBound, upperBound] = statement->variable.getType().getRange();
    const int32_t lo = evaluateConstant(lowerBound);
    const int32_t hi = evaluateConstant(upperBound);
    // The loop tests at the bottom, so without this return an empty range would still run its body
    // once.
    if (hi < lo) return 0;
    Symbol* node = scope->lookup(statement->variable);
    if (node == nullptr) throw Bug("Unknown iteration variable");
    const int32_t variable = node->getAbsoluteOffset();
    describeIteration(variable, lo, hi);
    program->emit(none, Operation::PUSH, variable);
    program->emit(none, Operation::PUSH, lo);
    program->emit(none, Operation::STORE);
    const int32_t top = program->label();
    if (statement->body != nullptr) statement->body->accept(this);
    // No address is pushed here: LOAD uses the one left by STORE on the first round and by
    // INCREMENT on later ones. The body must therefore leave the stack as it found it.
    program->emit(none, Operation::LOAD);
    // The exit test is value - hi == 0, made before the increment. For the range 0 to 2 the sums
    // are -2, -1 and 0, so the body runs three times and the variable is not stepped past hi.
    program->emit(none, Operation::PUSH, wrappingNegation(hi));
    program->emit(none, Operation::PLUS);
    const int32_t exit = program->label();
    program->emit(none, Operation::JMPZ, 0);
    program->emit(none, Operation::PUSH, variable);
    program->emit(none, Operation::PUSH, 1);
    program->emit(none, Operation::INCREMENT);
    program->emit(none, Operation::JMP, top);
    // exit is the address of JMPZ itself, so exit + 1 is its operand.
    program->patch(exit + 1, program->label());
    return 0;
}

int32_t Compiler::visitBlockStatement(QAMO::BlockStatement* block) {
    const QAMO::frame_t& frame = block->frame;
    const uint32_t count = frame.isNull() ? 0 : frame.getSize();
    // Initialisers are emitted in frame order and ahead of the statements, as part of the block's
    // own code, so a block inside a loop sets its locals again on every round.
    for (uint32_t k = 0; k < count; ++k) {
        Symbol* node = scope->lookup(frame[k]);
        if (node == nullptr || !node->initialised) continue;
        QAMO::expression_t initialiser = node->initialiser;
        // A local marked as initialised but without an expression gets the default for its symbol.
        if (initialiser.empty()) initialiser = defaultInitialiser(node);
        emitLocalInitialiser(node, initialiser);
    }
    for (QAMO::Statement* statement : block->statements) statement->accept(this);
    return 0;
}

void Compiler::emitLocalInitialiser(Symbol* node, const QAMO::expression_t& initialiser) {
    const QAMO::position_t at = initialiser.getPosition();
    describeInitialiser(node, initialiser);
    program->emit(at, Operation::PUSH, node->getAbsoluteOffset());
    emitValue(initialiser);
    // Two NOTs turn an integer into a truth value: 5 becomes 0 and then 1, while 0 becomes 1 and
    // then 0. A value that is already bool skips them.
    if (node->type.is(QAMO::TYPE_BOOL) && !initialiser.getType().is(QAMO::TYPE_BOOL)) {
        program->emit(at, Operation::NOT);
        program->emit(at, Operation::NOT);
    }
    program->emit(at, Operation::STOREN, node->size);
    // STOREN leaves one item on the stack, which a declaration has no use for.
    program->emit(at, Operation::POP);
}

int32_t Compiler::visitIfStatement(QAMO::IfStatement* statement) {
    const QAMO::position_t at = statement->condition.getPosition();
    emitValue(statement->condition);
    const int32_t toElse = program->label();
    program->emit(at, Operation::JMPZ, 0);
    if (statement->thenBranch != nullptr) statement->thenBranch->accept(this);
    if (statement->elseBranch == nullptr) {
        program->patch(toElse + 1, program->label());
        return 0;
    }
    const int32_t toEnd = program->label();
    program->emit(at, Operation::JMP, 0);
    // Patched only after the JMP is emitted, so a false condition lands on the else branch. Taking
    // the label earlier would land on the JMP and skip it.
    program->patch(toElse + 1, program->label());
    statement->elseBranch->accept(this);
    program->patch(toEnd + 1, program->label());
    return 0;
}

int32_t Compiler::visitWhileStatement(QAMO::WhileStatement* statement) {
    const QAMO::position_t at = statement->condition.getPosition();
    // The label precedes the condition, so each round evaluates it again.
    const int32_t head = program->label();
    emitValue(statement->condition);
    const int32_t exit = program->label();
    program->emit(at, Operation::JMPZ, 0);
    if (statement->body != nullptr) statement->body->accept(this);
    program->emit(at, Operation::JMP, head);
    program->patch(exit + 1, program->label());
    return 0;
}

int32_t Compiler::visitDoWhileStatement(QAMO::DoWhileStatement* statement) {
    const QAMO::position_t at = statement->condition.getPosition();
    const int32_t head = program->label();
    if (statement->body != nullptr) statement->body->accept(this);
    emitValue(statement->condition);
    // JMPZ jumps on zero, so the condition is inverted: true becomes 0 and goes back to head,
    // false becomes 1 and falls through. The target is already known, so nothing is patched.
    program->emit(at, Operation::NOT);
    program->emit(at, Operation::JMPZ, head);
    return 0;
}

int32_t Compiler::visitForStatement(QAMO::ForStatement* statement) {
    const QAMO::position_t conditionAt = statement->condition.getPosition();
    const QAMO::position_t stepAt = statement->step.getPosition();
    emitExpression(statement->initialiser);
    // The initialiser runs once, ahead of head, and its value is dropped.
    program->emit(statement->initialiser.getPosition(), Operation::POP);
    const int32_t head = program->label();
    emitValue(statement->condition);
    const int32_t exit = program->label();
    program->emit(conditionAt, Operation::JMPZ, 0);
    if (statement->body != nullptr) statement->body->accept(this);
    emitExpression(statement->step);
    // Without this the stack would grow by one value on every round.
    program->emit(stepAt, Operation::POP);
    program->emit(stepAt, Operation::JMP, head);
    program->patch(exit + 1, program->label());
    return 0;
}

int32_t Compiler::visitSwitchStatement(QAMO::SwitchStatement*) {
    throw Bug("Not implemented");
}

int32_t Compiler::visitCaseStatement(QAMO::CaseStatement*) {
    throw Bug("Not implemented");
}

int32_t Compiler::visitDefaultStatement(QAMO::DefaultStatement*) {
    throw Bug("Not implemented");
}

int32_t Compiler::visitBreakStatement(QAMO::BreakStatement*) {
    throw Bug("Not implemented");
}

int32_t Compiler::visitContinueStatement(QAMO::ContinueStatement*) {
    throw Bug("Not implemented");
}
