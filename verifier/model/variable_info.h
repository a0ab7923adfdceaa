#ifndef TESSEL_VERIFIER_MODEL_VARIABLE_INFO_H
#define TESSEL_VERIFIER_MODEL_VARIABLE_INFO_H

// The integer variables of the compiled model. There are two process-wide
// tables: the ordinary variables (the model's state) and the meta variables
// (bookkeeping such as the hidden "#depth"); a variable's index is its
// position in its table and in the matching vector of every state. Names
// beginning with "#" belong to the model checker and are never shown.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

struct VariableEntry {
    int32_t lower;
    int32_t upper;
    int32_t initial;
    int32_t index;
    std::string name;
};

class VariableInfo {
  public:
    // The two tables (inline: every state block's size asks for them).
    static VariableInfo& ordinary() {
        static VariableInfo table;
        return table;
    }
    static VariableInfo& meta() {
        static VariableInfo table;
        return table;
    }

    // Appends a variable and returns its index; a name already in this table
    // raises std::runtime_error "Duplicate variables added to VariableInfo."
    // and leaves the table unchanged.
    int32_t add(const std::string& name, int32_t lower, int32_t upper, int32_t initial);
    // Index of the variable of that name, -1 when there is none.
    int32_t find(std::string_view name) const;
    // Empties the table and gives back its memory.
    void clear();

    uint32_t size() const { return static_cast<uint32_t>(entries.size()); }
    const VariableEntry& operator[](uint32_t index) const { return entries[index]; }
    std::vector<VariableEntry>::const_iterator begin() const { return entries.begin(); }
    std::vector<VariableEntry>::const_iterator end() const { return entries.end(); }

    // "Variable " name " (" index ")\n  Domain: [" lower ", " upper "] = " initial "\n"
    static std::ostream& printEntry(std::ostream& out, const VariableEntry& entry);
    std::ostream& print(std::ostream& out) const;

  private:
    // Where a name is looked for in the index: its first cell, and the
    // distance between the further cells it tries (odd).
    struct NameKey {
        uint32_t place;
        uint32_t step;
        bool operator==(const NameKey&) const = default;
    };
    // One cell of the name index: a name's key and its entry's index, -1 in
    // a free cell.
    struct IndexCell {
        NameKey key;
        int32_t index;
    };

    static NameKey keyOf(std::string_view name);
    // Position of the cell holding `name`, or of the free cell where it
    // would go; the index must not be empty.
    std::size_t probe(std::string_view name, NameKey key) const;
    // Doubles the index when adding one more name would fill it past half.
    void growIndex();

    std::vector<VariableEntry> entries;
    // Names to indices by open addressing (a power of two cells, at most
    // half of them used), so adding and finding cost the same whatever the
    // table's size; no cell holds a copy of a name.
    std::vector<IndexCell> index;
};

// True for the names of the model checker's own items, which no client sees.
inline bool isHiddenName(std::string_view name) {
    return !name.empty() && name.front() == '#';
}

#endif
