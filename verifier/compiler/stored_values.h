#ifndef TESSEL_VERIFIER_COMPILER_STORED_VALUES_H
#define TESSEL_VERIFIER_COMPILER_STORED_VALUES_H

// What each cell of a compilation can hold: its initial value and every
// value that some store of the compiled code can put there, over-
// approximated. The compiler describes each store as it emits it (the cells
// it may go to and a term for the value, in which the values of other cells
// may appear), and once every store is known the values are solved for
// together.
//
// The search starts from the initial state and only the compiled code
// changes a state afterwards, so every state it reaches holds, in each
// cell, one of the values found here. (The symmetry reduction moves values
// between cells; the compiler does not use this analysis when the model
// has scalarsets. A state a client sends may hold anything, but such states
// are only simulated, never searched.)
//
// A store is refused when the value lies outside the cell's bounds, so a
// cell's values stay within them. A store the compiler cannot describe
// counts as one of any value within the bounds. A cell whose values keep
// growing while the values are solved for (a counter) is taken to reach the
// end of its bounds on each side it grows on, which bounds the work; every
// store is then worked out again from the values found, which takes back
// what went beyond a bound a guard keeps the counter within.
//
// The sanitizer and debug builds check every bound a search evaluates
// against the values found here (verifier/model/bound_value_check.h).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "model/kind.h"
#include "verifier/model/value_set.h"

class VariableTable;

class StoredValues {
  public:
    // A term for a value, built bottom-up; the number is its handle.
    using Term = int32_t;

    Term constant(int32_t value);
    Term range(int32_t first, int32_t last);
    // Any value of any of the cells.
    Term cells(const std::vector<int32_t>& indices);
    // Any value a call of the function (by its scope node's serial) can
    // give: what it returns, or 0, which a call's result cell starts with.
    Term result(uint64_t function);
    // NOT or UNARY_MINUS.
    Term unary(QAMO::kind_t kind, Term operand);
    // A binary operator with a value rule (PLUS .. MAX, LT .. GT).
    Term binary(QAMO::kind_t kind, Term left, Term right);
    // Either term's values.
    Term either(Term first, Term second);
    // The operand's values within [first, last]: a read that a condition
    // holding on the same state bounds.
    Term within(Term operand, int32_t first, int32_t last);

    // Names no cell and no result: a store of it is worked out at once.
    bool isClosed(Term term) const { return nodes[static_cast<std::size_t>(term)].closed; }

    // A store into one of the cells.
    void store(const std::vector<int32_t>& cells, Term value);
    // A store the compiler cannot describe.
    void storeAnything(int32_t cell);
    void returns(uint64_t function, Term value);
    // The cell is stored into before anything reads it (a function's
    // parameter or initialised local, an iteration variable): its initial
    // value is never read.
    void storedBeforeRead(int32_t cell);

    // Terms made after a mark can be dropped again once they are no longer
    // needed: a store worked out at once, a query's bound once read.
    struct Mark {
        std::size_t nodes;
        std::size_t cells;
        std::size_t results;
    };
    Mark mark() const { return {nodes.size(), cellLists.size(), results.size()}; }
    void release(const Mark& mark);

    // A store whose cells cannot be told: every cell may hold anything,
    // so nothing is solved for and what waits keeps what it holds.
    void abandon() { abandoned = true; }

    // Once solved, *values becomes the term's values; an empty result (a
    // term no run can give a value for) leaves it as it is. After solve()
    // it is done at once.
    void settle(Term term, std::shared_ptr<ValueSet> values);

    // Solves for the values of every cell of the table, which must hold
    // every cell a store or term names, and settles what waits for it.
    void solve(const VariableTable& table);
    bool isSolved() const { return solved; }

    // After solve(): the values of a term, and of one cell.
    ValueSet valuesOf(Term term) const;
    ValueSet valuesOfCell(int32_t cell) const;

    // The values of a term with each cell it reads holding what `cells`
    // gives for it (solved or not): none when it reads a cell `cells` knows
    // nothing of (null) or a function's result, whose values the stores of
    // every call decide.
    using CellValues = std::function<const ValueSet*(int32_t cell)>;
    std::optional<ValueSet> valuesOver(Term term, const CellValues& cells) const;
    // Appends the cells a term reads; false when it reads a function's
    // result, which valuesOver cannot follow.
    bool cellsOf(Term term, std::vector<int32_t>& cells) const;

    // Changes of one cell's (or result's) values while the solver works
    // the stores out again; after more, the values are taken to reach the
    // end of its bounds on each side they grow on.
    static constexpr uint32_t kChangesBeforeWidening = 8;
    // Rounds of working every store out again from the values so found,
    // which takes back what a widening added beyond a guard's bound.
    static constexpr uint32_t kNarrowingRounds = 3;

  private:
    enum class Form : uint8_t { Constant, Range, Cells, Result, Unary, Binary, Either, Within };
    struct Node {
        Form form;
        QAMO::kind_t kind;
        // Constant: a. Range: [a, b]. Cells: cellLists[a .. a + b). Result:
        // result number a. Unary: operand a. Binary and Either: a and b.
        // Within: operand a, kept within the Range term b.
        int64_t a;
        int64_t b;
        // Names no cell and no result: its values are known at once.
        bool closed;
    };
    // Where a store goes: a cell (>= 0) or the result of function -(p + 1).
    using Place = int64_t;
    // A store whose value is worked out once the values of the places its
    // term reads are known: into one of places[first .. first + count).
    struct Pending {
        std::size_t first;
        std::size_t count;
        Term value;
    };

    Term add(Node node);
    uint32_t resultNumber(uint64_t function);
    // The runs a place is known to be given, without solving.
    std::vector<ValueSet::Run>& knownRuns(Place place);
    void storeInto(const std::vector<Place>& places, Term value);
    // Values of a term with the places' current values.
    ValueSet evaluate(Term term) const;
    // Values of a term with each cell's and each function result's values
    // as `cell(index)` and `result(place)` give them: none where either
    // gives null.
    template <typename Cell, typename Result>
    std::optional<ValueSet> evaluateWith(Term term, const Cell& cell, const Result& result) const;
    // The places a term reads, appended.
    void readsOf(Term term, std::vector<Place>& places) const;
    // The values of a place that changed too often: `grown` as one
    // interval, reaching the end of `within` on each side it grew on from
    // `before`.
    static ValueSet widened(const ValueSet& before, const ValueSet& grown, ValueSet::Run within);
    // Works every store that waited for other values out again from the
    // values found, kNarrowingRounds times at most: each of the places
    // they go to (`targets`, ascending) from what it holds before them
    // (`base`, by target).
    void narrow(const std::vector<std::size_t>& targets, const std::vector<ValueSet>& base);
    // Index of a place into `values`: cells first, then results.
    std::size_t slotOf(Place place) const;
    bool isSlot(Place place) const;

    std::vector<Node> nodes;
    std::vector<int32_t> cellLists;
    std::map<uint64_t, uint32_t> results;
    // Values of stores of closed terms, by cell and by result: a select
    // edge makes one store per value, so they are gathered and ordered
    // only once.
    std::vector<std::vector<ValueSet::Run>> knownByCell;
    std::vector<std::vector<ValueSet::Run>> knownByResult;
    std::vector<Place> anything;
    std::vector<int32_t> storedFirst;
    std::vector<Pending> pending;
    std::vector<Place> pendingPlaces;
    std::vector<std::pair<Term, std::shared_ptr<ValueSet>>> waiting;

    bool solved = false;
    bool abandoned = false;
    std::size_t cellCount = 0;
    // By slotOf: values, and the bounds stores must lie in.
    std::vector<ValueSet> values;
    std::vector<ValueSet::Run> bounds;
};

#endif
