// Declared values get their variable-table slots and their entries in the
// verifier's global tables (clocks, variables, channels, locations), in
// slot order, consuming the initial words that computeInitialValues left.

#include <limits>
#include <utility>

#include "model/location.h"
#include "verifier/compiler/compile_modes.h"
#include "verifier/compiler/compile_only_rows.h"
#include "verifier/compiler/compiler.h"
#include "verifier/compiler/program.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/variable_info.h"

namespace {

// Keeps integer bounds for the elements of one array, and gives the
// enclosing array its own kept bounds back afterwards.
template <typename Kept>
class BoundsKeeper {
  public:
    explicit BoundsKeeper(Kept& kept)
        : kept(kept), outer(std::exchange(kept, Kept{true, {}, {}})) {}
    ~BoundsKeeper() { kept = std::move(outer); }
    BoundsKeeper(const BoundsKeeper&) = delete;
    BoundsKeeper& operator=(const BoundsKeeper&) = delete;

  private:
    Kept& kept;
    Kept outer;
};

// Registers one integer value under its type's prefix: constant, meta or
// ordinary variable.
void registerValue(VariableTable& table, ScalarInfo& scalars, const std::string& name,
                   const QAMO::type_t& type, int32_t lower, int32_t upper, int32_t value) {
    if (type.is(QAMO::CONSTANT)) {
        table.addConstant(value);
    } else if (type.is(QAMO::TYPE_META)) {
        const int32_t index = VariableInfo::meta().add(name, lower, upper, value);
        table.addMeta(index);
        scalars.addMeta(type);
    } else {
        const int32_t index = VariableInfo::ordinary().add(name, lower, upper, value);
        table.addVariable(index);
        scalars.addVariable(type, index);
    }
}

}  // namespace

void Compiler::declareVariables(const std::string& prefix, Symbol* node) {
    checkDeclaredSlots(node->type);
    const std::string name = prefix + node->name;
    node->setAbsoluteOffset(static_cast<int32_t>(variableTable->size()));
    const QAMO::type_t& type = node->type;
    if (node->reference) {
        variableTable->addConstant(nextValue());
    } else if (type.is(QAMO::TYPE_CLOCK)) {
        const int32_t clock = ClockInfo::add(name);
        variableTable->addClock(clock);
        scalarInfo.addClock(static_cast<int32_t>(ClockInfo::size()) - 1);
    } else if (type.is(QAMO::TYPE_CHANNEL)) {
        const int32_t id =
            ChannelInfo::add(type.is(QAMO::TYPE_URGENT), type.is(QAMO::TYPE_BROADCAST), name,
                             model->getDefaultChanPriority());
        variableTable->addConstant(id);
    } else if (type.is(QAMO::TYPE_INT) || type.is(QAMO::TYPE_SCALAR)) {
        const int32_t value = nextValue();
        const auto [lower, upper] = integerBounds(type);
        if (upper < lower) {
            throw CompileError("Upper bound must be larger than lower bound", type.getPosition());
        }
        if (value < lower || value > upper) {
            throw CompileError("Initial value out of range", type.getPosition());
        }
        registerValue(*variableTable, scalarInfo, name, type, lower, upper, value);
    } else if (type.is(QAMO::TYPE_BOOL)) {
        registerValue(*variableTable, scalarInfo, name, type, 0, 1, nextValue() != 0 ? 1 : 0);
    } else if (type.is(QAMO::TYPE_STRUCT)) {
        for (Symbol* field = node->firstChild.get(); field != nullptr;
             field = field->nextSibling.get()) {
            declareVariables(name + ".", field);
        }
    } else if (type.is(QAMO::ARRAY)) {
        Symbol* element = node->firstChild.get();
        scalarInfo.pushRange(type.getArraySize());
        const BoundsKeeper keeper(keptBounds);
        for (int64_t i = node->lower; i <= node->upper; ++i) {
            const int32_t index = static_cast<int32_t>(i);
            scalarInfo.pushIndex(index);
            declareVariables(name + "[" + std::to_string(index) + "]", element);
            scalarInfo.popIndex();
        }
        scalarInfo.popRange();
    } else if (type.is(QAMO::TYPE_LOCATION)) {
        // One slot, whatever its invariant's calls add after it.
        compileLocation(node);
        return;
    } else if (type.is(QAMO::TYPE_FUNCTION)) {
        compileFunction(node);
    }
    node->size = static_cast<int32_t>(variableTable->size()) - node->getAbsoluteOffset();
}

std::pair<int32_t, int32_t> Compiler::integerBounds(const QAMO::type_t& type) {
    if (!type.is(QAMO::TYPE_RANGE)) {
        return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    }
    if (keptBounds.keeping && keptBounds.type == type) return keptBounds.bounds;
    auto [lowerBound, upperBound] = type.getRange();
    const int32_t lower = evaluateConstant(lowerBound);
    const int32_t upper = evaluateConstant(upperBound);
    if (keptBounds.keeping) {
        keptBounds.type = type;
        keptBounds.bounds = {lower, upper};
    }
    return {lower, upper};
}

void Compiler::compileLocation(Symbol* node) {
    auto* record = static_cast<QAMO::location_t*>(node->declaration);
    Process* process = system->processes.back().get();
    const int32_t processIndex = static_cast<int32_t>(system->processes.size()) - 1;
    const bool urgent = node->type.is(QAMO::TYPE_URGENT);
    const bool committed = node->type.is(QAMO::TYPE_COMMITTED);
    Location* location =
        system->locations.add(processIndex, record->number, node->name, committed, urgent);
    if (location == nullptr) throw Bug("More locations than counted");

    // The location's slot comes before anything its invariant compiles: a
    // call there adds result slots, which would otherwise stand where the
    // node says the location is, and whose number may differ from one member
    // of a process set to the next, while the location's slot must lie at
    // the same place in every member.
    const int32_t slot = variableTable->addLocation(processIndex, location)->getIndex();
    node->size = 1;

    QAMO::expression_t invariant = record->invariant;
    if (invariant.empty()) invariant = QAMO::expression_t::createConstant(1, QAMO::position_t());
    TCTLExpressionRef formula = compilePredicate(invariant);
    const std::string text = invariant.toString(true);
    location->setInvariant(formula, text);
    process->setLocation(record->number, location);

    if (compileOnly()) {
        const int32_t start = program->label();
        compileExpression(invariant);
        location->setInvariant(formula, text);
        compileOnlyRows().locationRows += std::to_string(slot) + ":" +
                                          std::to_string(processIndex) + ":" +
                                          std::to_string(start) + "\n";
    }
}
