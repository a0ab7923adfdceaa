#ifndef TESSEL_VERIFIER_COMPILER_VARIABLE_TABLE_H
#define TESSEL_VERIFIER_COMPILER_VARIABLE_TABLE_H

// The cells of one compilation, in layout order: a cell's position is the
// index by which the byte code addresses it. The table holds one reference
// per cell. It grows while the model is compiled, is cut back after
// compile-time evaluations, and does not change once compilation ends.

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "base/object.h"
#include "verifier/compiler/variable.h"

class Location;

class VariableTable : public base::Object {
  public:
    VariableTable() = default;
    VariableTable(const VariableTable&) = delete;
    VariableTable& operator=(const VariableTable&) = delete;
    ~VariableTable() override;

    // Number of cells: the index the next cell will get.
    uint32_t size() const { return static_cast<uint32_t>(cells.size()); }
    // Cell `index`; the caller keeps it inside the table.
    Variable* at(uint32_t index) const { return cells[index]; }
    // The cells as one array, for the interpreter: valid until the table
    // next grows or shrinks.
    Variable* const* data() const { return cells.data(); }

    // Gives the cell the next index and keeps a reference to it.
    Variable* add(Variable* variable);
    Variable* addConstant(int32_t value);
    Variable* addClock(int32_t clock);
    // The ordinary VariableInfo entry `index` must exist.
    Variable* addVariable(int32_t index);
    // The meta-variable VariableInfo entry `index` must exist.
    Variable* addMeta(int32_t index);
    Variable* addLocation(int32_t process, Location* location);
    Variable* addStatic(const std::string& name, int32_t lower, int32_t upper);

    // Releases every cell from index `count` on; a count at or above the size
    // changes nothing.
    void truncate(uint32_t count);
    void clear() { truncate(0); }

    // The state indices of the cells of the set that are state variables
    // (RegularVariable).
    std::set<int32_t> variableIndices(const std::set<int32_t>& cellIndices) const;
    // The clock numbers of the cells of the set that are clocks.
    std::set<int32_t> clockIndices(const std::set<int32_t>& cellIndices) const;

    // Every cell's layout row, each followed by a line end.
    void print(std::ostream& out) const;
    // The names of the cells, each followed by a blank.
    void printNames(std::ostream& out, const std::set<int32_t>& cellIndices) const;

  private:
    // Counted by hand (acquire on add, release on truncate) so that the
    // interpreter can index a plain array of cells.
    std::vector<Variable*> cells;
};

#endif
