/*
 * Works out which values each cell and each function result can hold, from the stores described
 * while the model is compiled. Terms are nodes in one flat vector that name their operands by
 * index; a store of a closed term becomes known runs at once, while the others wait in pending.
 * solve() seeds the values, repeats the waiting stores until nothing changes, and widens and then
 * narrows places that keep growing. Stores have to be described before solve(), but terms can
 * still be built and evaluated afterwards.
 */
#include "verifier/compiler/stored_values.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <limits>

#include "verifier/compiler/constant_variable.h"
#include "verifier/compiler/meta_variable.h"
#include "verifier/compiler/regular_variable.h"
#include "verifier/compiler/static_variable.h"
#include "verifier/compiler/value_set_rules.h"
#include "verifier/compiler/variable_table.h"
#include "verifier/model/bug.h"
#include "verifier/model/variable_info.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Bounds and initial value of a cell whose values the analysis follows.
struct CellKind {
    // A cell of a kind that kindOf does not recognise keeps these defaults, and solve() then gives
    // it the full int32 range instead of the initial value.
    bool followed = false;
    ValueSet::Run bounds{kMin, kMax};
    int32_t initial = 0;
};

CellKind kindOf(Variable* cell) {
    CellKind kind;
    if (auto* variable = dynamic_cast<RegularVariable*>(cell)) {
        const VariableEntry& entry =
            VariableInfo::ordinary()[static_cast<uint32_t>(variable->getStateIndex())];
        return {true, {entry.lower, entry.upper}, entry.initial};
    }
    if (auto* variable = dynamic_cast<MetaVariable*>(cell)) {
        const VariableEntry& entry =
            VariableInfo::meta()[static_cast<uint32_t>(variable->getMetaIndex())];
        return {true, {entry.lower, entry.upper}, entry.initial};
    }
    if (auto* variable = dynamic_cast<StaticVariable*>(cell)) {
        // These are the limits StaticVariable::setValue enforces, and 0 is the value such a cell
        // starts with.
        return {true, {variable->getLower(), variable->getUpper()}, 0};
    }
    if (auto* constant = dynamic_cast<ConstantVariable*>(cell)) {
        // With both bounds at the constant's own value, clipping removes any other value a store
        // is described with.
        return {true, {constant->getValue(), constant->getValue()}, constant->getValue()};
    }
    return kind;
}

}  // namespace

// A term is its node's index. Operands are added before the node that uses them, so references
// point backwards and release() can cut off the tail.
StoredValues::Term StoredValues::add(Node node) {
    nodes.push_back(node);
    return static_cast<Term>(nodes.size() - 1);
}

StoredValues::Term StoredValues::constant(int32_t value) {
    // The final flag is closed: the term reads no cell and no result, so its values are known
    // before solve(). Both ends hold the value, which lets Constant and Range be read alike.
    return add({Form::Constant, QAMO::CONSTANT, value, value, true});
}

StoredValues::Term StoredValues::range(int32_t first, int32_t last) {
    return add({Form::Range, QAMO::CONSTANT, first, last, true});
}

// The node keeps a start and a count into the shared cellLists. With three entries already there,
// cells({4, 7}) gives start 3 and count 2. An empty list reads nothing and is therefore closed.
StoredValues::Term StoredValues::cells(const std::vector<int32_t>& indices) {
    const auto start = static_cast<int64_t>(cellLists.size());
    cellLists.insert(cellLists.end(), indices.begin(), indices.end());
    return add({Form::Cells, QAMO::CONSTANT, start, static_cast<int64_t>(indices.size()),
                indices.empty()});
}

// Numbers are dense and follow the order of first mention; a function already known keeps its
// number, because try_emplace then inserts nothing.
uint32_t StoredValues::resultNumber(uint64_t function) {
    return results.try_emplace(function, static_cast<uint32_t>(results.size())).first->second;
}

StoredValues::Term StoredValues::result(uint64_t function) {
    return add({Form::Result, QAMO::CONSTANT, resultNumber(function), 0, false});
}

StoredValues::Term StoredValues::unary(QAMO::kind_t kind, Term operand) {
    return add({Form::Unary, kind, operand, 0, nodes[static_cast<std::size_t>(operand)].closed});
}

StoredValues::Term StoredValues::binary(QAMO::kind_t kind, Term left, Term right) {
    return add({Form::Binary, kind, left, right,
                nodes[static_cast<std::size_t>(left)].closed &&
                    nodes[static_cast<std::size_t>(right)].closed});
}

StoredValues::Term StoredValues::either(Term first, Term second) {
    return add({Form::Either, QAMO::CONSTANT, first, second,
                nodes[static_cast<std::size_t>(first)].closed &&
                    nodes[static_cast<std::size_t>(second)].closed});
}

// The limits become a Range node of their own, added first. It is closed by construction, so only
// the operand decides whether the whole term is.
StoredValues::Term StoredValues::within(Term operand, int32_t first, int32_t last) {
    const Term limits = range(first, last);
    return add({Form::Within, QAMO::CONSTANT, operand, limits,
                nodes[static_cast<std::size_t>(operand)].closed});
}

// A place is a cell index when it is not negative, and result r is written as -(r + 1): place -1
// is result 0 and -3 is result 2. The lists grow on demand because no table is at hand before
// solve().
std::vector<ValueSet::Run>& StoredValues::knownRuns(Place place) {
    std::vector<std::vector<ValueSet::Run>>& known = place >= 0 ? knownByCell : knownByResult;
    const auto index = static_cast<std::size_t>(place >= 0 ? place : -place - 1);
    if (index >= known.size()) known.resize(index + 1);
    return known[index];
}

void StoredValues::storeInto(const std::vector<Place>& places, Term value) {
    if (solved) throw Bug("Store described after the values were solved for");
    const Node& node = nodes[static_cast<std::size_t>(value)];
    // An open term cannot be valued yet, so the store is kept as a slice of pendingPlaces together
    // with its term.
    if (!node.closed) {
        pending.push_back({pendingPlaces.size(), places.size(), value});
        pendingPlaces.insert(pendingPlaces.end(), places.begin(), places.end());
        return;
    }
    // The runs are kept unclipped here; the cells' bounds are only read in solve().
    const ValueSet stored =
        node.form == Form::Constant || node.form == Form::Range
            ? ValueSet::range(static_cast<int32_t>(node.a), static_cast<int32_t>(node.b))
            : evaluate(value);
    for (Place place : places) {
        std::vector<ValueSet::Run>& runs = knownRuns(place);
        for (const ValueSet::Run& run : stored.runs()) {
            // The same value stored again (by another edge) adds nothing.
            if (runs.empty() || !(runs.back() == run)) runs.push_back(run);
        }
    }
}

void StoredValues::store(const std::vector<int32_t>& cells, Term value) {
    storeInto(std::vector<Place>(cells.begin(), cells.end()), value);
}

void StoredValues::storeAnything(int32_t cell) {
    if (solved) throw Bug("Store described after the values were solved for");
    anything.push_back(cell);
}

// Tells solve() to leave out the cell's initial value, since no read sees it. An iteration
// variable over 3..5 then holds 3..5, without the 0 it starts with.
void StoredValues::storedBeforeRead(int32_t cell) {
    if (solved) throw Bug("Store described after the values were solved for");
    storedFirst.push_back(cell);
}

void StoredValues::returns(uint64_t function, Term value) {
    storeInto({-(static_cast<Place>(resultNumber(function)) + 1)}, value);
}

// Before solving, the shared target is queued and filled in later, so its other owners see the
// result through the same pointer.
void StoredValues::settle(Term term, std::shared_ptr<ValueSet> target) {
    if (!solved) {
        waiting.emplace_back(term, std::move(target));
        return;
    }
    ValueSet found = evaluate(term);
    // An empty result leaves the target as it was, for instance with the interval boundValues puts
    // there.
    if (!found.empty()) *target = std::move(found);
}

// Drops the terms made since the mark, and their indices are then reused. A waiting store would
// still name such a term, so this suits only stretches that left none behind; describeStore checks
// that its terms are closed first. Results numbered since the mark go too, which keeps the
// numbering dense.
void StoredValues::release(const Mark& mark) {
    nodes.resize(std::min(nodes.size(), mark.nodes));
    cellLists.resize(std::min(cellLists.size(), mark.cells));
    for (auto it = results.begin(); it != results.end();) {
        it = it->second >= mark.results ? results.erase(it) : std::next(it);
    }
}

// Cells fill the first cellCount slots and results follow: with 10 cells, place -1 is slot 10 and
// place -3 is slot 12.
std::size_t StoredValues::slotOf(Place place) const {
    if (place >= 0) return static_cast<std::size_t>(place);
    return cellCount + static_cast<std::size_t>(-place - 1);
}

// The second test matters because a cell index past the table could otherwise land on the slot of
// a function's result.
bool StoredValues::isSlot(Place place) const {
    return slotOf(place) < values.size() &&
           (place < 0 || static_cast<std::size_t>(place) < cellCount);
}

// Evaluates a term bottom-up, with the two callbacks supplying the values of cells and results. A
// null pointer from either means the values are not known, and the whole term then yields nullopt.
template <typename Cell, typename Result>
std::optional<ValueSet> StoredValues::evaluateWith(Term term, const Cell& cell,
                                                   const Result& result) const {
    const Node& node = nodes[static_cast<std::size_t>(term)];
    const auto operand = [&](int64_t at) {
        return evaluateWith(static_cast<Term>(at), cell, result);
    };
    switch (node.form) {
        case Form::Constant:
        case Form::Range:
            return ValueSet::range(static_cast<int32_t>(node.a), static_cast<int32_t>(node.b));
        case Form::Cells: {
            std::vector<ValueSet::Run> runs;
            for (int64_t k = node.a; k < node.a + node.b; ++k) {
                const ValueSet* own = cell(cellLists[static_cast<std::size_t>(k)]);
                if (own == nullptr) return std::nullopt;
                runs.insert(runs.end(), own->runs().begin(), own->runs().end());
            }
            return ValueSet::of(std::move(runs));
        }
        case Form::Result: {
            // The callback takes a place, so the stored number is turned back into its negative
            // form.
            const ValueSet* own = result(-(node.a + 1));
            if (own == nullptr) return std::nullopt;
            return *own;
        }
        case Form::Unary: {
            std::optional<ValueSet> set = operand(node.a);
            if (!set) return std::nullopt;
            return value_set_rules::unary(node.kind, *set);
        }
        case Form::Binary: {
            std::optional<ValueSet> left = operand(node.a);
            if (!left) return std::nullopt;
            std::optional<ValueSet> right = operand(node.b);
            if (!right) return std::nullopt;
            std::optional<ValueSet> set = value_set_rules::binary(node.kind, *left, *right);
            // Where the rules give no set for the operation, the full range stands in, which
            // covers whatever the result may be.
            return set ? std::move(*set) : ValueSet::range(kMin, kMax);
        }
        case Form::Either: {
            std::optional<ValueSet> first = operand(node.a);
            if (!first) return std::nullopt;
            std::optional<ValueSet> second = operand(node.b);
            if (!second) return std::nullopt;
            first->add(*second);
            return first;
        }
        case Form::Within: {
            // The limits are read straight from their Range node without evaluating it.
            const Node& limits = nodes[static_cast<std::size_t>(node.b)];
            std::optional<ValueSet> set = operand(node.a);
            if (!set) return std::nullopt;
            return set->within(static_cast<int32_t>(limits.a), static_cast<int32_t>(limits.b));
        }
    }
    return ValueSet::range(kMin, kMax);
}

// Neither callback returns null here, so the optional always has a value to dereference. Cells
// outside the table, and results before solving, count as the full range.
ValueSet StoredValues::evaluate(Term term) const {
    static const ValueSet anything = ValueSet::range(kMin, kMax);
    const auto cell = [this](int32_t index) {
        const auto at = static_cast<std::size_t>(index);
        return at < cellCount ? &values[at] : &anything;
    };
    // A function the model never returns a value from (asked about by a
    // query) has no values of its own to go by.
    const auto result = [this](Place place) {
        return solved && isSlot(place) ? &values[slotOf(place)] : &anything;
    };
    return *evaluateWith(term, cell, result);
}

// A term that reads a function's result gives nullopt, as only cells can be supplied by the
// caller.
std::optional<ValueSet> StoredValues::valuesOver(Term term, const CellValues& cells) const {
    return evaluateWith(term, cells, [](Place) -> const ValueSet* { return nullptr; });
}

// On false, the cells found before the first result have already been appended; boundValues
// shrinks the list back to its earlier size.
bool StoredValues::cellsOf(Term term, std::vector<int32_t>& cells) const {
    std::vector<Place> places;
    readsOf(term, places);
    for (Place place : places) {
        if (place < 0) return false;
        cells.push_back(static_cast<int32_t>(place));
    }
    return true;
}

// Collects the places a term depends on, skipping closed subterms. A place read twice is listed
// twice.
void StoredValues::readsOf(Term term, std::vector<Place>& places) const {
    const Node& node = nodes[static_cast<std::size_t>(term)];
    if (node.closed) return;
    switch (node.form) {
        case Form::Cells:
            for (int64_t k = node.a; k < node.a + node.b; ++k) {
                places.push_back(cellLists[static_cast<std::size_t>(k)]);
            }
            return;
        case Form::Result:
            places.push_back(-(node.a + 1));
            return;
        case Form::Unary:
        case Form::Within:
            readsOf(static_cast<Term>(node.a), places);
            return;
        case Form::Binary:
        case Form::Either:
            readsOf(static_cast<Term>(node.a), places);
            readsOf(static_cast<Term>(node.b), places);
            return;
        default:
            return;
    }
}

void StoredValues::solve(const VariableTable& table) {
    // Nothing is solved in this case: the waiting targets keep the ranges they came with, and
    // solved is not set.
    if (abandoned) {
        waiting.clear();
        return;
    }
    cellCount = table.size();
    const std::size_t slots = cellCount + results.size();
    values.assign(slots, ValueSet());
    // Results have no declared bounds, so their slots keep the full range; the loop below replaces
    // only those of cells.
    bounds.assign(slots, ValueSet::Run{kMin, kMax});
    for (std::size_t cell = 0; cell < cellCount; ++cell) {
        const CellKind kind = kindOf(table.at(static_cast<uint32_t>(cell)));
        bounds[cell] = kind.bounds;
        values[cell] = kind.followed ? ValueSet::range(kind.initial, kind.initial)
                                     : ValueSet::range(kMin, kMax);
    }
    // A call's result cell starts at 0 and keeps its value when the
    // function ends without returning one.
    for (std::size_t slot = cellCount; slot < slots; ++slot) values[slot] = ValueSet::range(0, 0);
    // This has to come before the known runs are added, or it would wipe them out. A cell with no
    // store at all ends up empty.
    for (int32_t cell : storedFirst) {
        if (static_cast<std::size_t>(cell) < cellCount) values[static_cast<std::size_t>(cell)] = {};
    }
    // Adds only the part inside the slot's bounds: with bounds 0..10, a known run 8..12
    // contributes 8..10. The runs are moved out, so each list is used once.
    auto addKnown = [&](std::size_t slot, std::vector<ValueSet::Run>& runs) {
        if (runs.empty()) return;
        const ValueSet::Run within = bounds[slot];
        values[slot].add(ValueSet::of(std::move(runs)).within(within.first, within.last));
    };
    for (std::size_t cell = 0; cell < knownByCell.size() && cell < cellCount; ++cell) {
        addKnown(cell, knownByCell[cell]);
    }
    for (std::size_t result = 0; result < knownByResult.size(); ++result) {
        if (cellCount + result < slots) addKnown(cellCount + result, knownByResult[result]);
    }
    knownByCell = {};
    knownByResult = {};
    // Replacing the set is enough, because the known runs were already clipped to these same
    // bounds.
    for (Place place : anything) {
        if (!isSlot(place)) continue;
        const std::size_t slot = slotOf(place);
        values[slot] = ValueSet::range(bounds[slot].first, bounds[slot].last);
    }
    // Set before the loop because evaluate() reads result slots only once solved; otherwise each
    // call result would count as the full range throughout. It also makes the settle() calls at
    // the end evaluate instead of queueing.
    solved = true;
    // The places the stores that wait for other values go to, and what
    // each holds before them.
    std::vector<std::size_t> targets;
    for (Place place : pendingPlaces) {
        if (isSlot(place)) targets.push_back(slotOf(place));
    }
    // Sorted and without duplicates, so that narrow() can find a slot by binary search. base runs
    // parallel to it.
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    std::vector<ValueSet> base;
    base.reserve(targets.size());
    for (std::size_t slot : targets) base.push_back(values[slot]);
    bool widening = false;

    // Each store is worked out once, and again whenever a place its value
    // reads has changed.
    std::vector<std::vector<uint32_t>> readers(slots);
    for (uint32_t k = 0; k < pending.size(); ++k) {
        std::vector<Place> reads;
        readsOf(pending[k].value, reads);
        for (Place place : reads) {
            if (!isSlot(place)) continue;
            std::vector<uint32_t>& list = readers[slotOf(place)];
            // Stores are visited in rising order, so comparing with the last entry is enough to
            // list each store once per slot.
            if (list.empty() || list.back() != k) list.push_back(k);
        }
    }
    std::deque<uint32_t> queue;
    std::vector<bool> queued(pending.size(), true);
    for (uint32_t k = 0; k < pending.size(); ++k) queue.push_back(k);
    std::vector<uint32_t> changes(slots, 0);
    while (!queue.empty()) {
        const uint32_t k = queue.front();
        queue.pop_front();
        // Cleared before the store is worked out, so that one reading the place it writes, such as
        // v = v + 1, can queue itself again.
        queued[k] = false;
        const Pending& stored = pending[k];
        const ValueSet value = evaluate(stored.value);
        for (std::size_t p = stored.first; p < stored.first + stored.count; ++p) {
            const Place place = pendingPlaces[p];
            if (!isSlot(place)) continue;
            const std::size_t slot = slotOf(place);
            const ValueSet::Run within = bounds[slot];
            ValueSet grown = values[slot];
            grown.add(value.within(within.first, within.last));
            // Sets only grow in this loop, and an unchanged one wakes no readers, which is how the
            // queue runs dry.
            if (grown == values[slot]) continue;
            // Without this limit, v = v + 1 with bounds 0..1000000 would add one value per pass:
            // 0, then 0..1, then 0..2 and so on.
            if (++changes[slot] > kChangesBeforeWidening) {
                values[slot] = widened(values[slot], grown, within);
                widening = true;
            } else {
                values[slot] = std::move(grown);
            }
            for (uint32_t reader : readers[slot]) {
                if (!queued[reader]) {
                    queued[reader] = true;
                    queue.push_back(reader);
                }
            }
        }
    }
    // Without a widening the values are the least that hold every store.
    if (widening) narrow(targets, base);
    // Cleared only now, since narrow() works the same stores out again.
    pending = {};
    pendingPlaces = {};

    // With solved set, settle() does not append to waiting, so the list is not changed while it is
    // walked.
    for (auto& [term, target] : waiting) settle(term, std::move(target));
    waiting.clear();
}

// An end that moved jumps to its bound and the other stays: from 0..5 to 0..6 within 0..100 gives
// 0..100. Gaps are filled, so {0, 9} growing to {0, 4, 9} gives 0..9. As the result is one run,
// later growth has to move an end, and a slot can change at most twice more.
ValueSet StoredValues::widened(const ValueSet& before, const ValueSet& grown,
                               ValueSet::Run within) {
    const bool lower = before.empty() || grown.lowest() < before.lowest();
    const bool higher = before.empty() || grown.highest() > before.highest();
    return ValueSet::range(lower ? within.first : grown.lowest(),
                           higher ? within.last : grown.highest());
}

// Shrinks widened sets by recomputing them from the stores. Take v with bounds 0..100 and initial
// value 0, stored as v limited to 0..9, plus 1. From the widened 0..100 the first round gives
// 1..10 and the base adds 0, so v holds 0..10; the second round gives the same and ends the work.
void StoredValues::narrow(const std::vector<std::size_t>& targets,
                          const std::vector<ValueSet>& base) {
    // Every value a place ever holds is its initial one or one a store puts
    // there, computed from values the places hold at that moment; so where
    // the places' values cover all they ever hold, so do the values worked
    // out again from them. A store a guard bounds then keeps the bound a
    // widening lost.
    for (uint32_t round = 0; round < kNarrowingRounds; ++round) {
        // Starting from base and not from the current values is what lets a set shrink. The stores
        // of a round all read the previous round's values, as next is copied over only at the end.
        std::vector<ValueSet> next = base;
        for (const Pending& stored : pending) {
            const ValueSet value = evaluate(stored.value);
            for (std::size_t p = stored.first; p < stored.first + stored.count; ++p) {
                const Place place = pendingPlaces[p];
                if (!isSlot(place)) continue;
                const std::size_t slot = slotOf(place);
                // The slot is sure to be found, because targets was built from the same places
                // with the same isSlot test.
                const auto at = static_cast<std::size_t>(
                    std::lower_bound(targets.begin(), targets.end(), slot) - targets.begin());
                next[at].add(value.within(bounds[slot].first, bounds[slot].last));
            }
        }
        bool same = true;
        for (std::size_t k = 0; k < targets.size() && same; ++k) {
            same = next[k] == values[targets[k]];
        }
        if (same) return;
        for (std::size_t k = 0; k < targets.size(); ++k) values[targets[k]] = std::move(next[k]);
    }
}

ValueSet StoredValues::valuesOf(Term term) const {
    if (!solved) throw Bug("Values asked for before they were solved for");
    return evaluate(term);
}

ValueSet StoredValues::valuesOfCell(int32_t cell) const {
    if (!solved) throw Bug("Values asked for before they were solved for");
    // An index outside the table has no tracked values, so the answer is the full range.
    if (cell < 0 || static_cast<std::size_t>(cell) >= cellCount) return ValueSet::range(kMin, kMax);
    return values[static_cast<std::size_t>(cell)];
}
