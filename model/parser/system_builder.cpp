// The system builder's declarations, record and array types, functions and
// statements. Templates, edges, instantiations and the system line are in
// system_builder_processes.cpp.

#include "model/parser/system_builder.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "model/statement.h"
#include "model/timed_automata_system.h"

namespace QAMO {

// Turns the reader's callbacks into types, declarations and function bodies of a
// TimedAutomataSystem. Operands wait on the inherited expression and type stacks, record fields
// gather in fields and labels until typeStruct takes them, and parameters gather in params until
// the function they belong to begins. While a function is open, blocks holds its body first and
// the nested blocks after it. A compound statement is built after its parts, so its callback takes
// the finished body back out of the current block. Faults of the model go to handleError and
// building goes on, while missing operands or an unopened body raise std::logic_error.
SystemBuilder::SystemBuilder(TimedAutomataSystem* system)
    : ExpressionBuilder(system), params(frame_t::createFrame()) {}

// A function still open at this point may have nested blocks that no record owns yet; they are
// freed here.
SystemBuilder::~SystemBuilder() {
    abandonFunction();
}

// Gives the place for declarations made outside a function: the open template if there is one,
// otherwise the globals. Variables of a function do not pass through here, since declVar hands
// them to the function itself.
declarations_t& SystemBuilder::currentDeclarations() {
    if (currentTemplate != nullptr) return *currentTemplate;
    return system->getGlobals();
}

BlockStatement& SystemBuilder::currentBlock() {
    if (blocks.empty()) throw std::logic_error("No function body is open");
    return *blocks.back();
}

void SystemBuilder::pushStatement(Statement* statement) {
    currentBlock().push(statement);
}

// Ownership passes to the caller, which must put the statement into another one or delete it.
Statement* SystemBuilder::popStatement() {
    BlockStatement& block = currentBlock();
    if (block.empty()) throw std::logic_error("No statement to take");
    return block.pop();
}

// Does nothing when no function is open, so procBegin, procEnd and declFuncBegin can call it
// unconditionally. Restoring to functionScopeDepth drops the function's scope and every scope
// opened above it in one step.
void SystemBuilder::abandonFunction() {
    if (currentFun == nullptr) return;
    // The body belongs to the function record; blocks opened inside it and
    // never closed belong to nobody yet.
    for (size_t i = 1; i < blocks.size(); ++i) delete blocks[i];
    blocks.clear();
    restoreFrames(functionScopeDepth);
    currentFun = nullptr;
}

void SystemBuilder::abandonBlock() {
    // The entry at index 0 is the body owned by the function record, so only blocks above it may
    // be deleted here.
    if (blocks.size() < 2) return;
    delete blocks.back();
    blocks.pop_back();
    popFrame();
}

void SystemBuilder::abandonIteration() {
    if (blocks.empty()) return;
    // The iteration statement waits, without its body, in the current block;
    // it goes together with whatever of the body was completed after it.
    std::vector<Statement*>& statements = blocks.back()->statements;
    // Searching from the end finds the innermost open iteration, recognised by its null body. With
    // statements [a, open iteration, b], i stops at 1, entries 1 and 2 are deleted and only a
    // stays. The popFrame matches the scope pushed by iterationBegin.
    for (size_t i = statements.size(); i-- > 0;) {
        auto* iteration = dynamic_cast<IterationStatement*>(statements[i]);
        if (iteration != nullptr && iteration->body == nullptr) {
            for (size_t j = i; j < statements.size(); ++j) delete statements[j];
            statements.resize(i);
            popFrame();
            return;
        }
    }
}

void SystemBuilder::abandon(OpenConstruct construct) {
    switch (construct) {
        case OpenConstruct::function:
            abandonFunction();
            break;
        case OpenConstruct::process:
            // The normal end callbacks serve for processes and edges because they accept a
            // half-built construct. procEdgeEnd ignores its names, so null is fine there.
            procEnd();
            break;
        case OpenConstruct::edge:
            procEdgeEnd(nullptr, nullptr);
            break;
        case OpenConstruct::instantiation:
            abandonInstantiation();
            break;
        case OpenConstruct::block:
            abandonBlock();
            break;
        case OpenConstruct::iteration:
            abandonIteration();
            break;
        default:
            ExpressionBuilder::abandon(construct);
            break;
    }
}

// ---------------------------------------------------------------------------
// Type predicates

bool SystemBuilder::isInitialisable(const type_t& type) {
    // An array is judged by its element type, but one indexed by a scalar set is refused whatever
    // it holds. A record needs every field to pass, so a single unsuitable field rules out the
    // whole record, and a record without fields passes.
    type_t base = type.strip();
    switch (base.getKind()) {
        case ARRAY:
            if (base[1].is(TYPE_SCALAR)) return false;
            return isInitialisable(base[0]);
        case TYPE_STRUCT:
            for (uint32_t i = 0; i < base.size(); ++i) {
                if (!isInitialisable(base[i])) return false;
            }
            return true;
        default:
            return base.isIntegral();
    }
}

// Looks for a constant at any depth. A record is searched field by field; other types are followed
// through child 0 only, which for an array is the element type, so the index type in child 1 is
// not examined. An array of constant integers therefore gives true.
bool SystemBuilder::containsConstant(const type_t& type) {
    if (type.unknown()) return false;
    if (type.getKind() == CONSTANT) return true;
    if (type.getKind() == TYPE_STRUCT) {
        for (uint32_t i = 0; i < type.size(); ++i) {
            if (containsConstant(type[i])) return true;
        }
        return false;
    }
    return type.size() > 0 && containsConstant(type[0]);
}

void SystemBuilder::addRangeDependencies(std::set<symbol_t>& symbols, const type_t& type) {
    if (type.unknown()) return;
    // A range keeps its base type in child 0 and its bounds in children 1 and 2. The bounds are
    // expressions, so they go to addDependencies, while the base is searched as a type.
    if (type.getKind() == TYPE_RANGE) {
        addDependencies(symbols, type[1].getExpression());
        addDependencies(symbols, type[2].getExpression());
        addRangeDependencies(symbols, type[0]);
        return;
    }
    for (uint32_t i = 0; i < type.size(); ++i) addRangeDependencies(symbols, type[i]);
}

// ---------------------------------------------------------------------------
// Types

void SystemBuilder::typeArrayOfSize(int32_t n) {
    // Turns a size into the index range 0 to size - 1. The size is taken off first so that the
    // lower bound can go beneath it: for size 5 the stack becomes 0, 5, 1, and the subtraction
    // leaves the bounds 0 and 5 - 1.
    expression_t size = popExpression();
    exprNar(0);
    fragments.push(size);
    exprNar(1);
    exprBinary(MINUS);
    typeBoundedInt(0);
    // The index type now lies on top of the type stack, so the element is one place deeper than n
    // said.
    typeArrayOfType(n + 1);
}

void SystemBuilder::typeArrayOfType(int32_t n) {
    type_t index = popType();
    // Here n counts the types above the element, the index included, so it is at least 1. With E,
    // X and the index on the stack and n = 2, two types remain after the pop and the element is
    // entry 0, which is E.
    if (n < 1 || static_cast<size_t>(n) > typeFragments.size()) {
        throw std::logic_error("No element type for the array");
    }
    // The array replaces its element type in place, leaving the types above it where they were.
    type_t& element = typeFragments[typeFragments.size() - n];
    element = withinNestingLimit(type_t::createArray(element, index, position));
    if (currentTemplate != nullptr) {
        // Remembers which symbols the index bounds in this template depend on. instantiationEnd
        // looks its parameters up in this set.
        addRangeDependencies(currentTemplate->scalarSizeSymbols, index);
    }
    // Checked after the array is stored, so that a faulty index still leaves one type where the
    // next callback expects it.
    if (!(index.is(TYPE_RANGE) && (index.is(TYPE_INT) || index.is(TYPE_SCALAR)))) {
        handleError("Array must be defined over an integer range or a scalar set");
    }
}

void SystemBuilder::typeStruct(uint32_t prefix, uint32_t fieldCount) {
    // Only the last fieldCount entries are taken, so fields gathered earlier for an enclosing
    // record stay in place. With a, b, c waiting and a count of 2, the record gets b and c.
    // Checking fields alone is enough, because structField adds to both lists together.
    if (fieldCount > fields.size()) throw std::logic_error("Record fields missing");
    std::vector<type_t> types(fields.end() - fieldCount, fields.end());
    std::vector<std::string> names(labels.end() - fieldCount, labels.end());
    fields.resize(fields.size() - fieldCount);
    labels.resize(labels.size() - fieldCount);
    typeFragments.push_back(
        applyPrefix(prefix, withinNestingLimit(type_t::createRecord(types, names, position))));
}

void SystemBuilder::structField(const char* name) {
    type_t type = popType();
    if (type.is(CONSTANT)) handleError("Constant fields not allowed in struct");
    // The field is kept even when it is reported as faulty, so the count given to typeStruct still
    // matches the lists.
    fields.push_back(type);
    labels.push_back(name);
    // Arrays are looked through, so an array field is accepted when its element type would be.
    type_t base = type.stripArray();
    if (!base.is(TYPE_STRUCT) && !base.is(TYPE_SCALAR) && !base.isIntegral()) {
        handleError("Invalid type in structure");
    }
}

// ---------------------------------------------------------------------------
// Declarations

void SystemBuilder::declTypeDef(const char* name) {
    type_t type = type_t::createTypeDef(name, topType(), position);
    popType();
    // The name joins the innermost open scope, so a type defined inside a block is visible only
    // there.
    frames.back().addSymbol(name, type, nullptr);
}

void SystemBuilder::declVar(const char* name, bool hasInitialiser) {
    // The initialiser is popped even if the type turns out not to allow one; otherwise it would
    // stay behind as an operand for a later callback.
    expression_t initialiser = hasInitialiser ? popExpression() : expression_t();
    type_t type = popType();
    if (hasInitialiser) {
        if (!isInitialisable(type)) handleError("Cannot have initialiser");
    } else if (containsConstant(type)) {
        handleError("Constants must have an initialiser");
    }
    if (currentFun != nullptr) {
        // Inside a function the type must be initialisable even when no initialiser is written.
        if (!isInitialisable(type)) handleError("Type is not allowed in functions");
        system->addVariableToFunction(*currentFun, frames.back(), type, name, initialiser);
    } else {
        system->addVariable(currentDeclarations(), type, name, initialiser);
    }
}

void SystemBuilder::declInitialieserList(uint32_t count) {
    if (count > fragments.size()) throw std::logic_error("Expression stack is empty");
    // Each element is visited once; handles are moved rather than copied, so
    // a long list costs one pass over its elements.
    std::vector<expression_t> elements;
    std::vector<type_t> types;
    std::vector<std::string> names;
    elements.reserve(count);
    types.reserve(count);
    names.reserve(count);
    for (size_t i = fragments.size() - count; i < fragments.size(); ++i) {
        expression_t& element = elements.emplace_back(std::move(fragments[i]));
        type_t label = element.getType();
        // A label around the type carries the element's name. It is taken off the element and the
        // name moves into the record type of the list, so elements x: 1 and 2 give the names "x"
        // and "" beside their plain types.
        if (label.getKind() == TYPE_LABEL) {
            names.push_back(label.getLabel(0));
            element.setType(label[0]);
            types.push_back(label[0]);
        } else {
            types.push_back(std::move(label));
            names.emplace_back();
        }
    }
    // The moved-from handles must leave the stack before the list that replaces them is pushed.
    fragments.pop(count);
    fragments.push(expression_t::createNary(
        LIST, std::move(elements), position,
        type_t::createRecord(std::move(types), std::move(names), position)));
}

void SystemBuilder::declFieldInit(const char* name) {
    expression_t& top = fragments.back();
    // The list reads an element's name off a label around its type. An
    // element written without a name needs that label only when its own type
    // is a label, which would otherwise be taken for a name; leaving it out
    // elsewhere spares two allocations per element of a long list.
    if (*name == '\0' && top.getType().getKind() != TYPE_LABEL) return;
    // declInitialieserList takes off exactly one label, so an unnamed element whose own type is a
    // label gets an empty one around it and keeps its own.
    top.setType(top.getType().createLabel(name, position));
}

void SystemBuilder::declProgress(bool hasGuard) {
    // The guard was pushed before the measure, so the measure comes off first.
    expression_t measure = popExpression();
    expression_t guard = hasGuard ? popExpression() : expression_t();
    system->addProgressMeasure(currentDeclarations(), guard, measure);
}

void SystemBuilder::declParameter(const char* name, bool reference) {
    type_t type = popType();
    if (reference) type = type.createPrefix(TYPE_REF, position_t());
    params.addSymbol(name, type, nullptr);
}

// ---------------------------------------------------------------------------
// Functions

void SystemBuilder::declFuncBegin(const char* name) {
    type_t result = popType();
    // A previous function whose end never came is closed first, so that the new scope is not
    // nested in its scopes.
    abandonFunction();
    std::vector<type_t> types;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < params.getSize(); ++i) {
        symbol_t parameter = params[i];
        types.push_back(parameter.getType());
        names.push_back(parameter.getName());
    }
    type_t type = type_t::createFunction(result, types, names, position);
    function_t* function = nullptr;
    // The code below uses function without a test, so addFunction must set it for a duplicate too;
    // the duplicate's body is then read like that of another function.
    if (!system->addFunction(currentDeclarations(), type, name, function)) {
        handleError("Duplicate definition");
    }
    currentFun = function;

    frame_t scope = frame_t::createFrame(frames.back());
    scope.add(params);
    // Taken before the push, so that restoring to this depth removes the function's own scope as
    // well.
    functionScopeDepth = frames.size();
    pushFrame(scope);
    // A fresh frame keeps these parameters from joining those of the next declaration.
    params = frame_t::createFrame();

    // The function record owns this block; blocks only refers to it, which is why the cleanup code
    // never deletes entry 0.
    function->body = new BlockStatement(scope);
    blocks.push_back(function->body);
}

void SystemBuilder::declFuncEnd() {
    if (currentFun == nullptr) return;
    // Blocks a syntax error left open are dropped with their scopes.
    while (blocks.size() > 1) {
        delete blocks.back();
        blocks.pop_back();
    }
    // Child 0 of a function type is its result. The test needs the body, so it comes before blocks
    // is cleared.
    type_t result = currentFun->symbol.getType()[0];
    if (!result.is(TYPE_VOID) && !blocks.front()->returns()) {
        handleError("Return statement expected");
    }
    blocks.clear();
    restoreFrames(functionScopeDepth);
    currentFun = nullptr;
}

// ---------------------------------------------------------------------------
// Statements

void SystemBuilder::blockBegin() {
    currentBlock();  // a block outside a function body is a defect of the caller
    frame_t scope = frame_t::createFrame(frames.back());
    pushFrame(scope);
    // The unique_ptr frees the block if push_back throws. After release, blocks holds the only
    // pointer to it until blockEnd or one of the abandon methods takes it.
    auto block = std::make_unique<BlockStatement>(scope);
    blocks.push_back(block.get());
    block.release();
}

void SystemBuilder::blockEnd() {
    if (blocks.size() < 2) throw std::logic_error("No block is open");
    BlockStatement* block = blocks.back();
    blocks.pop_back();
    // Only now does the block become a statement of the one around it and pass into its ownership.
    blocks.back()->push(block);
    popFrame();
}

void SystemBuilder::emptyStatement() {
    pushStatement(new EmptyStatement());
}

void SystemBuilder::forBegin() {}

void SystemBuilder::forEnd() {
    if (fragments.size() < 3) throw std::logic_error("Expression stack is empty");
    size_t top = fragments.size();
    // The three expressions were pushed in source order, so the initialiser lies deepest and the
    // step on top.
    expression_t initialiser = fragments[top - 3];
    expression_t condition = fragments[top - 2];
    expression_t step = fragments[top - 1];
    fragments.pop(3);
    pushStatement(new ForStatement(initialiser, condition, step, popStatement()));
}

void SystemBuilder::iterationBegin(const char* name) {
    type_t type = popType();
    if (!type.is(CONSTANT)) type = type.createPrefix(CONSTANT, position_t());
    if (currentFun == nullptr) throw std::logic_error("No function body is open");
    frame_t scope = frame_t::createFrame(frames.back());
    pushFrame(scope);
    variable_t& variable =
        system->addVariableToFunction(*currentFun, scope, type, name, expression_t());
    // The statement goes into the block before its body is read, and its null body marks it as
    // open for iterationEnd and abandonIteration.
    pushStatement(new IterationStatement(variable.symbol, scope, nullptr));
}

void SystemBuilder::iterationEnd(const char*) {
    // Once the body is popped, the iteration it belongs to must be the last statement of the
    // block. The body is ours from here, so the failing path deletes it.
    Statement* body = popStatement();
    auto* iteration =
        dynamic_cast<IterationStatement*>(currentBlock().empty() ? nullptr : currentBlock().back());
    if (iteration == nullptr || iteration->body != nullptr) {
        delete body;
        throw std::logic_error("No iteration statement is open");
    }
    iteration->body = body;
    popFrame();
}

void SystemBuilder::whileBegin() {}

void SystemBuilder::whileEnd() {
    expression_t condition = popExpression();
    pushStatement(new WhileStatement(condition, popStatement()));
}

void SystemBuilder::doWhileBegin() {}

void SystemBuilder::doWhileEnd() {
    expression_t condition = popExpression();
    pushStatement(new DoWhileStatement(popStatement(), condition));
}

void SystemBuilder::ifBegin() {}

void SystemBuilder::ifElse() {}

void SystemBuilder::ifEnd(bool hasElse) {
    expression_t condition = popExpression();
    // The branches are ours until the statement that takes them exists.
    std::unique_ptr<Statement> otherwise(hasElse ? popStatement() : nullptr);
    std::unique_ptr<Statement> then(popStatement());
    auto* statement = new IfStatement(condition, then.get(), otherwise.get());
    then.release();
    otherwise.release();
    pushStatement(statement);
}

void SystemBuilder::exprStatement() {
    pushStatement(new ExprStatement(popExpression()));
}

void SystemBuilder::returnStatement(bool hasValue) {
    if (currentFun == nullptr) {
        handleError("Cannot return outside of function declaration");
        return;
    }
    type_t result = currentFun->symbol.getType()[0];
    if (result.is(TYPE_VOID)) {
        if (hasValue) handleError("'return' with a value, in function returning void");
    } else if (!hasValue) {
        handleError("`return' with no value, in function returning non-void");
    }
    // The statement is added even after a mismatch with the result type, and a written value is
    // still popped so that the expression stack stays level.
    if (hasValue) {
        pushStatement(new ReturnStatement(popExpression()));
    } else {
        pushStatement(new ReturnStatement());
    }
}

void SystemBuilder::exprCallBegin() {
    ExpressionBuilder::exprCallBegin();
    // The base call leaves the called expression on top of the stack. Its symbol can match here
    // because the function is registered in declFuncBegin, before its body is read.
    if (currentFun != nullptr && fragments.back().getSymbol() == currentFun->symbol) {
        handleError("recursion is not allowed");
    }
}

}  // namespace QAMO
