#include "model/parser/expression_builder.h"

#include <stdexcept>

#include <boost/format.hpp>

#include "model/statement.h"
#include "model/symbol_collectors.h"
#include "model/timed_automata_system.h"
#include "model/type_exception.h"
#include "model/type_limits.h"

namespace QAMO {

namespace {

// The range a plain int gets: what a 16-bit signed integer holds, less its
// most negative value.
constexpr int32_t DEFAULT_INT_BOUND = 32767;

}  // namespace

// The reference points into the vector, so the next push or pop may invalidate it; callers that
// need the value longer copy it first, as `popExpression` does.
expression_t& ExpressionBuilder::ExpressionFragments::back() {
    if (data.empty()) throw std::logic_error("Expression stack is empty");
    return data.back();
}

const expression_t& ExpressionBuilder::ExpressionFragments::back() const {
    if (data.empty()) throw std::logic_error("Expression stack is empty");
    return data.back();
}

// The count is checked before anything is removed, so a refused pop leaves the stack as it was.
// Without the check the subtraction would wrap around to a huge size.
void ExpressionBuilder::ExpressionFragments::pop(size_t n) {
    if (n > data.size()) throw std::logic_error("Expression stack is empty");
    data.resize(data.size() - n);
}

// The system is held by plain pointer and not owned: it must be non-null here and outlive the
// builder. Its global frame becomes the bottom of `frames`, which lets `resolve` and
// `quantifierBegin` use `frames.back()` unchecked.
ExpressionBuilder::ExpressionBuilder(TimedAutomataSystem* system) : system(system) {
    frames.push_back(system->getGlobals().frame);
}

// Scopes are released from the innermost outwards, the global frame last.
ExpressionBuilder::~ExpressionBuilder() {
    while (!frames.empty()) frames.pop_back();
    typeFragments.clear();
}

// ---------------------------------------------------------------------------
// Shared helpers

expression_t ExpressionBuilder::makeConstant(int32_t value) const {
    return expression_t::createConstant(value, position);
}

// The prefix is compared as a whole value, not bit by bit: urgent with broadcast is the one
// combination recognised, and a value without a case returns the type unchanged and unreported.
type_t ExpressionBuilder::applyPrefix(uint32_t prefix, const type_t& type) const {
    switch (prefix) {
        case PREFIX_CONST:
            return type.createPrefix(CONSTANT, position);
        case PREFIX_URGENT:
            return type.createPrefix(TYPE_URGENT, position);
        case PREFIX_BROADCAST:
            return type.createPrefix(TYPE_BROADCAST, position);
        case PREFIX_URGENT | PREFIX_BROADCAST:
            // Broadcast ends up as the outer prefix, with urgent directly around the type.
            return type.createPrefix(TYPE_URGENT, position).createPrefix(TYPE_BROADCAST, position);
        case PREFIX_META:
            return type.createPrefix(TYPE_META, position);
        default:
            return type;
    }
}

// A depth equal to the limit still passes. The caller always gets a usable type back, so it can
// carry on without checking for failure.
type_t ExpressionBuilder::withinNestingLimit(type_t type) {
    if (type.depth() <= kTypeNestingLimit) return type;
    // A chain of names goes on from the stand-in and may pass the limit again:
    // one error says it all.
    if (!nestingRefused) {
        handleError(
            (boost::format("Type is nested more than %1% levels deep") % kTypeNestingLimit).str());
        nestingRefused = true;
    }
    // Whatever is built on the stand-in stays shallow, and a range of
    // integers passes the builder's checks of the declarations, fields and
    // dimensions that use it.
    return type_t::createRange(type_t::createPrimitive(TYPE_INT, position), makeConstant(0),
                               makeConstant(0), position);
}

// Only the innermost frame is asked. A quantifier's frame is created with the enclosing frame as
// its parent, so reaching outer names is left to `frame_t` and not to a walk down this stack.
bool ExpressionBuilder::resolve(const std::string& name, symbol_t& symbol) const {
    return frames.back().resolve(name, symbol);
}

void ExpressionBuilder::pushFrame(const frame_t& frame) {
    frames.push_back(frame);
}

// The global frame is never removed; a surplus call is ignored without an error.
void ExpressionBuilder::popFrame() {
    if (frames.size() > 1) frames.pop_back();
}

// With three frames open, a depth of 2 closes one, while 0 is raised to 1 and closes two.
void ExpressionBuilder::restoreFrames(size_t depth) {
    if (depth < 1) depth = 1;
    while (frames.size() > depth) frames.pop_back();
}

expression_t ExpressionBuilder::popExpression() {
    // A copy is taken because `back` returns a reference to the element that the pop destroys.
    expression_t expression = fragments.back();
    fragments.pop();
    return expression;
}

type_t ExpressionBuilder::popType() {
    type_t type = topType();
    typeFragments.pop_back();
    return type;
}

type_t& ExpressionBuilder::topType() {
    if (typeFragments.empty()) throw std::logic_error("Type stack is empty");
    return typeFragments.back();
}

// The symbol's data pointer is untyped, so the kind of its type decides whether the cast is right:
// a symbol with one of these types and non-null data must carry a `variable_t`. A quantifier's
// variable is registered with null data and so yields null.
variable_t* ExpressionBuilder::variableOf(const symbol_t& symbol) {
    if (symbol.isNull() || symbol.getData() == nullptr) return nullptr;
    type_t type = symbol.getType();
    // Type names are turned away before the base type is examined, because their data is not a
    // variable record.
    if (type.getKind() == TYPE_DEF) return nullptr;
    // An array counts by its element, so an array of clocks is a variable just as a single clock
    // is.
    type_t base = type.stripArray();
    if (base.is(TYPE_INT) || base.is(TYPE_BOOL) || base.is(TYPE_CLOCK) || base.is(TYPE_CHANNEL) ||
        base.is(TYPE_SCALAR) || base.getKind() == TYPE_STRUCT) {
        return static_cast<variable_t*>(symbol.getData());
    }
    return nullptr;
}

// Works through a list of pending symbols instead of recursing. If `a` is initialised from `b` and
// `b` from `c`, an expression reading `a` queues `a`, then `b`, then `c`, and all three end up in
// `symbols`.
void ExpressionBuilder::addDependencies(std::set<symbol_t>& symbols,
                                        const expression_t& expression) {
    std::set<symbol_t> work;
    expression.collectDependencies(work);
    while (!work.empty()) {
        symbol_t symbol = *work.begin();
        work.erase(work.begin());
        // `symbols` doubles as the set of visited symbols, which ends the loop on recursive
        // functions. It also means that a symbol present on entry is not expanded again, so its
        // own dependencies should already have been added.
        if (!symbols.insert(symbol).second) continue;
        if (variable_t* variable = variableOf(symbol)) {
            variable->initialiser.collectDependencies(work);
        } else if (symbol.getType().is(TYPE_FUNCTION) && symbol.getData() != nullptr) {
            // What a function reads is recorded only when the model is
            // checked; a size declared now must look into the body itself.
            const auto* function = static_cast<const function_t*>(symbol.getData());
            // A function without a body contributes just its own symbol.
            if (function->body != nullptr) {
                CollectDependenciesVisitor reads(&work);
                function->body->accept(&reads);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Positions, errors and queries

void ExpressionBuilder::addPosition(uint32_t position, uint32_t offset, uint32_t line,
                                    const std::string& path) {
    system->addPosition(position, offset, line, path);
}

// The error is recorded at the current token range and control returns, so code after a call must
// still leave the stacks in order.
void ExpressionBuilder::handleError(const std::string& message) {
    system->addError(position.start, position.end, message);
}

void ExpressionBuilder::handleWarning(const std::string& message) {
    system->addWarning(position.start, position.end, message);
}

bool ExpressionBuilder::isType(const char* name) {
    symbol_t symbol;
    // The lookup must come first: `symbol` has no type to ask for until `resolve` has succeeded.
    return resolve(name, symbol) && symbol.getType().getKind() == TYPE_DEF;
}

bool ExpressionBuilder::isLocation(const char* name) {
    symbol_t symbol;
    return resolve(name, symbol) && symbol.getType().is(TYPE_LOCATION);
}

// ---------------------------------------------------------------------------
// Types

void ExpressionBuilder::typeDuplicate() {
    // The argument refers to an element of the same vector; `push_back` must handle that correctly
    // even when it reallocates.
    typeFragments.push_back(topType());
}

void ExpressionBuilder::typePop() {
    popType();
}

void ExpressionBuilder::typeBool(uint32_t prefix) {
    typeFragments.push_back(applyPrefix(prefix, type_t::createPrimitive(TYPE_BOOL, position)));
}

void ExpressionBuilder::typeInt(uint32_t prefix) {
    type_t type = type_t::createPrimitive(TYPE_INT, position);
    // A constant's value is its range: it gets no default range of its own.
    if (prefix != PREFIX_CONST) {
        // A plain int thus runs from -32767 to 32767.
        type = type_t::createRange(type, makeConstant(-DEFAULT_INT_BOUND),
                                   makeConstant(DEFAULT_INT_BOUND), position);
    }
    typeFragments.push_back(applyPrefix(prefix, type));
}

void ExpressionBuilder::typeBoundedInt(uint32_t prefix) {
    // The bounds were pushed in source order, so for a range from 2 to 5 the 5 is on top and comes
    // off first.
    expression_t upper = popExpression();
    expression_t lower = popExpression();
    type_t type =
        type_t::createRange(type_t::createPrimitive(TYPE_INT, position), lower, upper, position);
    typeFragments.push_back(applyPrefix(prefix, type));
}

void ExpressionBuilder::typeChannel(uint32_t prefix) {
    typeFragments.push_back(applyPrefix(prefix, type_t::createPrimitive(TYPE_CHANNEL, position)));
}

void ExpressionBuilder::typeClock() {
    typeFragments.push_back(type_t::createPrimitive(TYPE_CLOCK, position));
}

void ExpressionBuilder::typeVoid() {
    typeFragments.push_back(type_t::createPrimitive(TYPE_VOID, position));
}

// Expects the size of the set on the expression stack and builds the upper bound as the expression
// size minus one. A size of 3 gives the range 0 to 3 - 1, kept as an expression and not evaluated
// here.
void ExpressionBuilder::typeScalar(uint32_t prefix) {
    exprNar(1);
    exprBinary(MINUS);
    expression_t upper = popExpression();
    expression_t lower = makeConstant(0);
    type_t type =
        type_t::createRange(type_t::createPrimitive(TYPE_SCALAR, position), lower, upper, position);
    type = applyPrefix(prefix, type);
    // Every scalar set declaration is a set of its own, told apart by name.
    type = type.createLabel("#scalarset" + std::to_string(scalarCount), position);
    // The counter must advance with each declaration, or two sets would share a label: the first
    // is `#scalarset0`, the next `#scalarset1`.
    ++scalarCount;
    if (currentTemplate != nullptr) {
        // This label must keep the same spelling as the one `exprDot` renames, template name plus
        // `::`, or members of different processes would keep the template's scalar set.
        type = type.createLabel(currentTemplate->symbol.getName() + "::", position);
        addDependencies(currentTemplate->scalarSizeSymbols, upper);
    }
    typeFragments.push_back(type);
}

void ExpressionBuilder::typeName(uint32_t prefix, const char* name) {
    symbol_t symbol;
    if (!resolve(name, symbol) || symbol.getType().getKind() != TYPE_DEF) {
        // A void type is pushed before the throw, so a caller that catches the exception still
        // finds the one type it expects.
        typeFragments.push_back(type_t::createPrimitive(TYPE_VOID, position_t()));
        throw TypeException("Identifier is undeclared or not a type name");
    }
    // Element 0 of a type definition is the type it names. The limit is tested with the new label
    // already on, since a chain of names grows through these labels.
    type_t type = withinNestingLimit(symbol.getType()[0].createLabel(name, position));
    typeFragments.push_back(applyPrefix(prefix, type));
}

// ---------------------------------------------------------------------------
// Expressions

void ExpressionBuilder::exprFalse() {
    expression_t constant = makeConstant(0);
    // The constant would otherwise not carry the boolean type that tells it from the number 0.
    constant.setType(type_t::createPrimitive(TYPE_BOOL, position_t()));
    fragments.push(constant);
}

void ExpressionBuilder::exprTrue() {
    expression_t constant = makeConstant(1);
    constant.setType(type_t::createPrimitive(TYPE_BOOL, position_t()));
    fragments.push(constant);
}

void ExpressionBuilder::exprId(const char* name) {
    symbol_t symbol;
    if (!resolve(name, symbol)) {
        // Pushing false before the throw keeps the stack height that a successful lookup would
        // give, so parsing can resume after the error.
        exprFalse();
        throw TypeException(boost::format("Unknown identifier: %1%") % name);
    }
    fragments.push(expression_t::createIdentifier(symbol, position));
}

void ExpressionBuilder::exprNar(int32_t value) {
    fragments.push(makeConstant(value));
}

// Nothing to mark: the callee already lies on the stack, and `exprCallEnd` finds it by counting
// down past the arguments.
void ExpressionBuilder::exprCallBegin() {}

// For f(a, b) the stack ends in f, a, b and the count is 2, so three entries are taken and
// `operands[0]` is f. Every branch of the switch leaves one result in their place, even after an
// error.
void ExpressionBuilder::exprCallEnd(int32_t argumentCount) {
    size_t count = argumentCount < 0 ? 0 : static_cast<size_t>(argumentCount);
    // This must precede the iterator arithmetic below, which would otherwise reach before the
    // start of the vector.
    if (count + 1 > fragments.size()) throw std::logic_error("Expression stack is empty");
    std::vector<expression_t> operands(fragments.end() - (count + 1), fragments.end());
    fragments.pop(count + 1);

    expression_t& callee = operands[0];
    type_t type = callee.getType();
    expression_t result;
    switch (type.getKind()) {
        case TYPE_PROCESS_SET: {
            if (count != type.size()) handleError("Wrong number of arguments");
            // P(a, b) of a process with free parameters is the process P[a][b].
            auto* instance = static_cast<instance_t*>(callee.getSymbol().getData());
            if (instance == nullptr) {
                handleError("Function expected");
                result = makeConstant(0);
                break;
            }
            type_t process = type_t::createProcess(instance->templateRecord->frame, position_t());
            // Wrapping runs from the last free parameter to the first, so parameter 0 becomes the
            // outermost array. With two of them, indexing by the first argument peels off
            // parameter 0 and by the second parameter 1, leaving the process type.
            for (int32_t i = instance->unboundCount - 1; i >= 0; --i) {
                process =
                    type_t::createArray(process, instance->parameters[i].getType(), position_t());
            }
            callee.setType(process);
            result = callee;
            for (size_t i = 1; i < operands.size(); ++i) {
                // Arguments beyond the free parameters (already reported) index
                // nothing and so have no type.
                process = process.strip().getKind() == ARRAY ? process.getSub() : type_t();
                result = expression_t::createBinary(ARRAY, result, operands[i], position, process);
            }
            break;
        }
        case TYPE_FUNCTION:
            // A function type holds the return type at index 0 and then the parameters, so a
            // function of two parameters has size 3. A wrong count is reported, but the call is
            // still built with the return type.
            if (count + 1 != type.size()) handleError("Wrong number of arguments");
            result = expression_t::createNary(FUNCALL, operands, position, type[0]);
            break;
        default:
            handleError("Function expected");
            result = makeConstant(0);
            break;
    }
    fragments.push(result);
}

void ExpressionBuilder::exprArray() {
    expression_t index = popExpression();
    expression_t array = popExpression();
    type_t type = array.getType();
    // Indexing something that is not an array gives an expression without a type; no error is
    // raised at this point.
    type_t element = type.is(ARRAY) ? type.getSub() : type_t();
    fragments.push(expression_t::createBinary(ARRAY, array, index, position, element));
}

void ExpressionBuilder::exprPostIncrement() {
    expression_t& top = fragments.back();
    // The operand is replaced in place, so the stack height stays the same. The postfix forms get
    // an empty type, whereas the prefix forms take over the operand's type.
    top = expression_t::createUnary(POSTINCREMENT, top, position, type_t());
}

void ExpressionBuilder::exprPreIncrement() {
    expression_t& top = fragments.back();
    top = expression_t::createUnary(PREINCREMENT, top, position, top.getType());
}

void ExpressionBuilder::exprPostDecrement() {
    expression_t& top = fragments.back();
    top = expression_t::createUnary(POSTDECREMENT, top, position, type_t());
}

void ExpressionBuilder::exprPreDecrement() {
    expression_t& top = fragments.back();
    top = expression_t::createUnary(PREDECREMENT, top, position, top.getType());
}

void ExpressionBuilder::exprAssignment(kind_t op) {
    expression_t right = popExpression();
    expression_t left = popExpression();
    fragments.push(expression_t::createBinary(op, left, right, position, left.getType()));
}

void ExpressionBuilder::exprUnary(kind_t op) {
    // Unary plus leaves the operand as it is and adds no node.
    if (op == PLUS) return;
    expression_t& top = fragments.back();
    // The parser passes the same kind for a sign as for subtraction, so it is mapped here to the
    // unary operator.
    top = expression_t::createUnary(op == MINUS ? UNARY_MINUS : op, top, position, type_t());
}

void ExpressionBuilder::exprBinary(kind_t op) {
    expression_t right = popExpression();
    expression_t left = popExpression();
    fragments.push(expression_t::createBinary(op, left, right, position, type_t()));
}

void ExpressionBuilder::exprInlineIf() {
    expression_t otherwise = popExpression();
    expression_t then = popExpression();
    expression_t condition = popExpression();
    // The type comes from the second operand alone; the third is not compared with it here.
    fragments.push(expression_t::createTernary(INLINEIF, condition, then, otherwise, position,
                                               then.getType()));
}

void ExpressionBuilder::exprComma() {
    expression_t right = popExpression();
    expression_t left = popExpression();
    fragments.push(expression_t::createBinary(COMMA, left, right, position, right.getType()));
}

// On each error path the left operand stays on the stack untouched, so the height is the same
// whether or not the member exists.
void ExpressionBuilder::exprDot(const char* name) {
    expression_t& top = fragments.back();
    type_t type = top.getType();
    if (type.is(TYPE_STRUCT)) {
        int32_t index = type.findIndexOf(name);
        if (index == -1) {
            reportError("%s has no member named %s", top.toString(true).c_str(), name);
            return;
        }
        top = expression_t::createDot(top, index, position, type.getSub(index));
    } else if (type.is(TYPE_PROCESS)) {
        symbol_t symbol = top.getSymbol();
        auto* process = static_cast<instance_t*>(symbol.getData());
        int32_t index = type.findIndexOf(name);
        if (index == -1) {
            reportError("%s has no member named %s", top.toString(true).c_str(), name);
            return;
        }
        type_t field = type.getSub(index);
        if (field.is(TYPE_LOCATION)) {
            // A location of a process reads as whether the process is there.
            top = expression_t::createDot(top, index, position,
                                          type_t::createPrimitive(TYPE_BOOL, position_t()));
            return;
        }
        if (process != nullptr) {
            // The member's scalar sets and ranges are those of this process:
            // named after it, with its arguments for the template's parameters.
            field = field.rename(process->templateRecord->symbol.getName() + "::",
                                 symbol.getName() + "::");
            // If parameter N is bound to 5, a member declared with the range 0 to N gets the range
            // 0 to 5.
            for (const auto& [parameter, argument] : process->bindings) {
                field = field.subst(parameter, argument);
            }
        }
        top = expression_t::createDot(top, index, position, field);
    } else {
        reportError("%s is not a structure", top.toString(true).c_str());
    }
}

void ExpressionBuilder::exprDeadlock() {
    fragments.push(expression_t::createDeadlock(position));
}

// Takes the range from the type stack and opens a scope that `quantifierEnd` or `abandon` must
// close. A wrong range type is reported only after the scope is open, so the matching end call
// still finds it.
void ExpressionBuilder::quantifierBegin(const char* name) {
    type_t type = popType();
    if (!type.is(CONSTANT)) type = type.createPrefix(CONSTANT, position_t());
    frame_t frame = frame_t::createFrame(frames.back());
    pushFrame(frame);
    // The symbol is added after the frame was pushed, which relies on copies of a `frame_t`
    // sharing their contents.
    frame.addSymbol(name, type, nullptr);
    if (!type.is(TYPE_INT) && !type.is(TYPE_SCALAR)) {
        handleError("Quantifier must range over integer or scalar set");
    }
}

void ExpressionBuilder::quantifierEnd(kind_t kind) {
    expression_t& body = fragments.back();
    const frame_t& scope = frames.back();
    // Needing two frames keeps the first global symbol from being mistaken for the bound variable
    // when no quantifier scope is open.
    if (frames.size() < 2 || scope.getSize() == 0) {
        throw std::logic_error("Quantifier without its scope");
    }
    expression_t variable = expression_t::createIdentifier(scope[0], position);
    body = expression_t::createBinary(kind, variable, body, position, type_t());
    // The scope is closed last because `scope` refers to the stack entry that this removes.
    popFrame();
}

void ExpressionBuilder::exprForAllBegin(const char* name) {
    quantifierBegin(name);
}

void ExpressionBuilder::exprForAllEnd(const char*) {
    quantifierEnd(FORALL);
}

void ExpressionBuilder::exprExistsBegin(const char* name) {
    quantifierBegin(name);
}

void ExpressionBuilder::exprExistsEnd(const char*) {
    quantifierEnd(EXISTS);
}

// Of the constructs, only the quantifiers open a scope in this class. Operands left behind are not
// touched; `dropExpressions` removes those.
void ExpressionBuilder::abandon(OpenConstruct construct) {
    if (construct == OpenConstruct::forAll || construct == OpenConstruct::exists) popFrame();
}

// Asking for more than the stack holds throws and removes nothing.
void ExpressionBuilder::dropExpressions(uint32_t count) {
    fragments.pop(count);
}

}  // namespace QAMO
