/*
 * Owns the cells through hand-counted references and numbers them by position. The typed add
 * functions create a cell and hand it to add, which takes the reference that truncate later gives
 * back; the destructor is a truncate to zero. The queries map cell indices to state or clock
 * numbers by the cell's dynamic type.
 */
#include "verifier/compiler/variable_table.h"

#include <ostream>

#include "base/room_for_more.h"
#include "verifier/compiler/clock_variable.h"
#include "verifier/compiler/constant_variable.h"
#include "verifier/compiler/location_variable.h"
#include "verifier/compiler/meta_variable.h"
#include "verifier/compiler/regular_variable.h"
#include "verifier/compiler/static_variable.h"
#include "verifier/model/bug.h"

VariableTable::~VariableTable() {
    truncate(0);
}

Variable* VariableTable::add(Variable* variable) {
    // Room first, so that the push cannot fail once the cell is counted; a
    // cell nobody holds yet is not leaked when there is no room.
    try {
        base::roomForMore(cells, 1);
    } catch (...) {
        // A nonzero count means someone else still holds the cell, so it must survive the failure.
        if (variable->getReferenceCount() == 0) delete variable;
        throw;
    }
    // The size before the push is the new position: in a table of 5 cells the next gets index 5.
    // After a truncate the freed indices are given out again.
    variable->setIndex(static_cast<int32_t>(cells.size()));
    base::acquire(variable);
    cells.push_back(variable);
    return variable;
}

Variable* VariableTable::addConstant(int32_t value) {
    return add(new ConstantVariable(value));
}

Variable* VariableTable::addClock(int32_t clock) {
    return add(new ClockVariable(clock));
}

Variable* VariableTable::addVariable(int32_t index) {
    return add(new RegularVariable(index));
}

Variable* VariableTable::addMeta(int32_t index) {
    return add(new MetaVariable(index));
}

Variable* VariableTable::addLocation(int32_t process, Location* location) {
    return add(new LocationVariable(process, location));
}

Variable* VariableTable::addStatic(const std::string& name, int32_t lower, int32_t upper) {
    return add(new StaticVariable(name, lower, upper));
}

void VariableTable::truncate(uint32_t count) {
    while (cells.size() > count) {
        Variable* last = cells.back();
        // The pointer leaves the table before its reference is dropped, so the table never lists a
        // cell that may be gone.
        cells.pop_back();
        base::release(last);
    }
}

std::set<int32_t> VariableTable::variableIndices(const std::set<int32_t>& cellIndices) const {
    std::set<int32_t> result;
    for (int32_t cell : cellIndices) {
        // Cells of other kinds are skipped, and cells sharing a state index yield one entry. An
        // index outside the table makes the vector's at throw.
        if (auto* variable = dynamic_cast<const RegularVariable*>(cells.at(cell))) {
            result.insert(variable->getStateIndex());
        }
    }
    return result;
}

std::set<int32_t> VariableTable::clockIndices(const std::set<int32_t>& cellIndices) const {
    std::set<int32_t> result;
    for (int32_t cell : cellIndices) {
        if (auto* clock = dynamic_cast<const ClockVariable*>(cells.at(cell))) {
            result.insert(clock->getClock());
        }
    }
    return result;
}

void VariableTable::print(std::ostream& out) const {
    for (const Variable* cell : cells) {
        cell->print(out);
        out << std::endl;
    }
}

void VariableTable::printNames(std::ostream& out, const std::set<int32_t>& cellIndices) const {
    // A cell that keeps the default empty name still prints its blank.
    for (int32_t cell : cellIndices) out << cells.at(cell)->getName() << ' ';
}
