// Calls of the model's functions. Functions have static frames: the entry
// slot (the code address), the return link, then the slots of parameters
// and locals, so a call writes its arguments into the callee's own slots.
//
// A query may call a function of a process (P.f()) or of a member of a
// process set (Q(1, 2).f()). Such a function was compiled with its process,
// in the process's scope, and has a frame per process; the call is made to
// that frame, and the call's result slots are laid out in the function's
// scope, where the types the result is declared with (ranges over the
// process's parameters and constants) mean what they mean in the process.

#include <algorithm>
#include <limits>
#include <vector>

#include "verifier/compiler/compiler.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/variable.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"
#include "verifier/model/compile_error.h"

namespace {

bool isBool(const QAMO::type_t& type) {
    return type.is(QAMO::TYPE_BOOL);
}

// The scope tree holds a process set once: one node per level of its free
// parameters, below which the last member compiled is seated. A call of a
// member's function seats each level at the member it names while it is
// emitted, so that the nodes give that member's slots; the previous seats
// come back at the end. A call among the arguments seats the set again
// while the outer call is emitted, so nothing about a frame is taken from an
// index fixed when the last member was compiled.
class MemberSeats {
  public:
    explicit MemberSeats(const std::vector<Symbol*>& levels) : levels(levels) {
        for (Symbol* level : levels) saved.push_back(level->firstChild->offset);
    }
    ~MemberSeats() {
        for (std::size_t k = 0; k < levels.size(); ++k) levels[k]->firstChild->offset = saved[k];
    }
    MemberSeats(const MemberSeats&) = delete;
    MemberSeats& operator=(const MemberSeats&) = delete;

    // Level k at its value `value`: members of a level lie one after
    // another, each as large as the one compiled last.
    void seat(std::size_t k, int64_t value) {
        Symbol* member = levels[k]->firstChild.get();
        member->offset = static_cast<int32_t>((value - levels[k]->lower) * member->size);
    }

  private:
    std::vector<Symbol*> levels;
    std::vector<int32_t> saved;
};

}  // namespace

Symbol* Compiler::emitCall(const QAMO::expression_t& e) {
    // The function may store into any cell before what follows the call
    // reads it.
    guardedReads.clear();
    const QAMO::expression_t& callee = e[0];
    if (callee.getKind() != QAMO::DOT) {
        Symbol* function = scope->lookup(callee.getSymbol());
        if (function == nullptr) throw Bug("Unknown function");
        return emitCallTo(e, CallTarget{function});
    }

    // A process's function: the process, or the member chosen by the
    // indices of a process set, the first parameter's outermost.
    std::vector<const QAMO::expression_t*> indices;
    const QAMO::expression_t* process = &callee[0];
    while (process->getKind() == QAMO::ARRAY) {
        indices.push_back(&(*process)[1]);
        process = &(*process)[0];
    }
    std::reverse(indices.begin(), indices.end());
    std::vector<Symbol*> levels;
    Symbol* member = scope->lookup(process->getSymbol());
    for (std::size_t k = 0; k < indices.size() && member != nullptr; ++k) {
        levels.push_back(member);
        member = member->firstChild.get();
    }
    Symbol* function = member == nullptr ? nullptr : member->findField(callee.getIndex());
    if (function == nullptr || !function->type.is(QAMO::TYPE_FUNCTION)) {
        throw Bug("Unknown function");
    }
    CallTarget target{function};

    MemberSeats seats(levels);
    std::vector<int32_t> chosen;
    for (std::size_t k = 0; k < indices.size(); ++k) {
        int32_t value;
        if (!constantValue(*indices[k], value) || value < levels[k]->lower ||
            value > levels[k]->upper) {
            break;
        }
        chosen.push_back(value);
    }
    if (chosen.size() == indices.size()) {
        for (std::size_t k = 0; k < chosen.size(); ++k) seats.seat(k, chosen[k]);
        return emitCallTo(e, target);
    }

    // The member is known only when the code runs: the call goes through a
    // slot of this call site that holds the entry slot of the member's
    // function, and every member has its own block of result slots.
    const QAMO::position_t at = e.getPosition();
    target.entrySlot = static_cast<int32_t>(
        variableTable->addStatic("", 0, std::numeric_limits<int32_t>::max())->getIndex());
    program->emit(at, Operation::PUSH, target.entrySlot);
    emitReference(callee);  // checks the indices
    program->emit(at, Operation::STORE);
    program->emit(at, Operation::POP);

    Symbol* result = function->firstChild.get();
    // A set without members has no member to call: the indices never pass.
    const bool none = std::any_of(levels.begin(), levels.end(),
                                  [](const Symbol* level) { return level->upper < level->lower; });
    if (result->type.is(QAMO::TYPE_VOID) || none) return emitCallTo(e, target);
    std::vector<int64_t> values;
    for (Symbol* level : levels) values.push_back(level->lower);
    for (std::size_t k = 0; k < levels.size(); ++k) seats.seat(k, values[k]);
    target.firstEntry = function->getAbsoluteOffset();
    target.memberSize = levels.back()->firstChild->size;
    target.firstResult = static_cast<int32_t>(variableTable->size());
    // A result is an integer, a bool, a scalar or a record of such: its
    // shape is the same for every member, only the ranges of its slots may
    // differ.
    for (;;) {
        for (std::size_t k = 0; k < levels.size(); ++k) seats.seat(k, values[k]);
        addCallResult(function);
        target.resultSize = result->size;
        // The next member: the last parameter varies fastest.
        std::size_t k = levels.size();
        while (k > 0 && values[k - 1] == levels[k - 1]->upper) --k;
        if (k == 0) break;
        ++values[k - 1];
        for (std::size_t later = k; later < levels.size(); ++later) {
            values[later] = levels[later]->lower;
        }
    }
    return emitCallTo(e, target);
}

int32_t Compiler::addCallResult(Symbol* function) {
    const auto base = static_cast<int32_t>(variableTable->size());
    Symbol* result = function->firstChild.get();
    // The call's code holds the block's index; the result node is only its
    // shape. A query's slots go again once it is answered, so its calls
    // leave the node where the model's own calls put it.
    const int32_t seat = result->offset;
    const bool query = !compilingModel;
    Symbol* outer = scope;
    scope = function;
    try {
        addStaticVariables("return ", result);
    } catch (...) {
        scope = outer;
        if (query) result->offset = seat;
        throw;
    }
    scope = outer;
    if (query) result->offset = seat;
    return base;
}

// All arguments are evaluated first, each with the index of its parameter's
// slots below its words, so that a call among the arguments (f(f(1)),
// f(1, f(2, 3))) cannot overwrite parameters or the return link of this
// call; then the parameters are stored, last first, the return link is set
// and the function is called.
Symbol* Compiler::emitCallTo(const QAMO::expression_t& e, const CallTarget& target) {
    const QAMO::position_t at = e.getPosition();
    Symbol* function = target.function;
    if (isActive(function)) {
        throw CompileError("Recursive function calls are not supported", at);
    }
    // Leaves the index of the frame's slot `offset` after the entry slot.
    auto frameSlot = [&](int32_t offset) {
        if (target.entrySlot < 0) {
            program->emit(at, Operation::PUSH, function->getAbsoluteOffset() + offset);
            return;
        }
        program->emit(at, Operation::PUSH, target.entrySlot);
        program->emit(at, Operation::LOAD);
        if (offset != 0) {
            program->emit(at, Operation::PUSH, offset);
            program->emit(at, Operation::PLUS);
        }
    };
    Symbol* result = function->firstChild.get();

    std::vector<int32_t> widths;
    Symbol* parameter = result->nextSibling.get();
    for (uint32_t k = 1; k < e.getSize() && parameter != nullptr;
         ++k, parameter = parameter->nextSibling.get()) {
        const QAMO::expression_t& argument = e[k];
        frameSlot(parameter->offset);
        // Stores are described for the model's own calls, whose frame is
        // known here; a call through a member chosen at run time is made by
        // a query only, which describes no stores.
        const int32_t first = function->getAbsoluteOffset() + parameter->offset;
        if (parameter->reference) {
            const bool storage = emitExpression(argument) != nullptr;
            describeArgument(parameter, first, argument, storage);
            if (!storage) {
                // A value for a reference: kept in a slot of this call site.
                Variable* temporary = variableTable->addStatic(
                    "", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
                program->emit(at, Operation::PUSH, temporary->getIndex());
                program->emit(at, Operation::SWAP);
                program->emit(at, Operation::STORE);
            }
            widths.push_back(1);
        } else {
            describeArgument(parameter, first, argument, false);
            Symbol* shape = emitExpression(argument);
            if (shape != nullptr) {
                // Storage is copied as it is: a bool parameter refuses
                // another value when the call stores it.
                program->emit(at, Operation::LOADN, shape->size);
                widths.push_back(shape->size);
            } else {
                widths.push_back(parameter->size);
                if (isBool(parameter->type) && !isBool(argument.getType()) &&
                    parameter->size == 1) {
                    program->emit(at, Operation::NOT);
                    program->emit(at, Operation::NOT);
                }
            }
        }
    }
    for (size_t k = widths.size(); k-- > 0;) {
        program->emit(at, Operation::STOREN, widths[k]);
        program->emit(at, Operation::POP);
    }

    const bool isVoid = result->type.is(QAMO::TYPE_VOID);
    int32_t base = 0;
    if (!isVoid) {
        if (target.entrySlot < 0) base = addCallResult(function);
        frameSlot(function->returnLink);
        if (target.entrySlot < 0) {
            program->emit(at, Operation::PUSH, base);
        } else {
            // The member's block: its number in member order from the
            // distance of its entry slot to the first member's.
            frameSlot(-target.firstEntry);
            program->emit(at, Operation::PUSH, target.memberSize);
            program->emit(at, Operation::DIV);
            program->emit(at, Operation::PUSH, target.resultSize);
            program->emit(at, Operation::MULT);
            program->emit(at, Operation::PUSH, target.firstResult);
            program->emit(at, Operation::PLUS);
        }
        program->emit(at, Operation::STORE);
        program->emit(at, Operation::POP);
    }
    frameSlot(0);
    program->emit(at, Operation::CALL);
    if (isVoid) {
        program->emit(at, Operation::PUSH, 0);
        return nullptr;
    }
    if (target.entrySlot < 0) {
        program->emit(at, Operation::PUSH, base);
    } else {
        // The return link still holds the block the result went to.
        frameSlot(function->returnLink);
        program->emit(at, Operation::LOAD);
    }
    return result;
}

bool Compiler::isActive(const Symbol* function) const {
    for (const Symbol* active : activeFunctions) {
        if (active == function) return true;
    }
    return false;
}
