#include "verifier/filters/value_exploration.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "dbm/unconstrained.h"
#include "pipeline/property_keys.h"
#include "pipeline/sink.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/model/bug.h"
#include "verifier/model/edge.h"
#include "verifier/model/evaluation_step_account.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"
#include "verifier/model/refused_assignment.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/model/variable_info.h"

namespace {

// Released however the exploration ends.
struct Held {
    SymbolicState* state = nullptr;
    ~Held() { SymbolicState::release(state); }
};

// How the projection takes an edge; the whole projection (no edges listed)
// evaluates every guard and runs every update.
uint8_t flagsOf(const ValueProjection& projection, const Edge& edge) {
    if (projection.edges.empty()) {
        return ValueProjection::kGuardEvaluated | ValueProjection::kUpdateRun;
    }
    const auto process = static_cast<std::size_t>(edge.process->index);
    const auto index = static_cast<std::size_t>(edge.index);
    if (process >= projection.edges.size() || index >= projection.edges[process].size()) {
        throw Bug("Edge outside the projection of the explored values");
    }
    return projection.edges[process][index];
}

// The guards the projection takes as holding, taken off their edges for as
// long as the exploration runs: the transition filter tests an edge's
// guard as it enumerates, and an edge without one is enabled. Put back
// without asking for memory.
class GuardsTakenAsHolding {
  public:
    GuardsTakenAsHolding(System& system, const ValueProjection& projection) {
        if (projection.edges.empty()) return;
        auto taken = [&projection](const Edge& edge) {
            return edge.guardExpression &&
                   (flagsOf(projection, edge) & ValueProjection::kGuardEvaluated) == 0;
        };
        std::size_t count = 0;
        for (const base::Ref<Process>& process : system.processes) {
            for (const base::Ref<Edge>& edge : process->getEdges()) count += taken(*edge) ? 1 : 0;
        }
        held.reserve(count);
        for (const base::Ref<Process>& process : system.processes) {
            for (const base::Ref<Edge>& edge : process->getEdges()) {
                if (taken(*edge)) held.emplace_back(edge.get(), std::move(edge->guardExpression));
            }
        }
    }
    ~GuardsTakenAsHolding() {
        for (auto& [edge, guard] : held) edge->guardExpression = std::move(guard);
    }
    GuardsTakenAsHolding(const GuardsTakenAsHolding&) = delete;
    GuardsTakenAsHolding& operator=(const GuardsTakenAsHolding&) = delete;

  private:
    std::vector<std::pair<Edge*, ExpressionRef>> held;
};

// The discrete parts met, each `width` words (the location number of every
// process, then the followed ordinary and meta variables), in the order
// they were met, in blocks of a fixed size, with an open-addressing table
// over them. A part that would take the words past their limit is not
// kept: the parts are then full.
class DiscreteParts {
  public:
    DiscreteParts(const System& system, const std::vector<uint32_t>& ordinary,
                  const std::vector<uint32_t>& meta, uint64_t wordLimit)
        : processes(static_cast<uint32_t>(system.processes.size())),
          ordinary(ordinary),
          meta(meta),
          width(processes + static_cast<uint32_t>(ordinary.size() + meta.size())),
          partsPerBlock(std::max<uint32_t>(1, kBlockWords / std::max<uint32_t>(width, 1))),
          wordLimit(wordLimit),
          key(width),
          slots(1024, 0) {}

    uint32_t size() const { return count; }
    uint64_t words() const { return uint64_t{count} * width; }
    bool full() const { return overflowed; }

    // Adds the state's discrete part unless it was met or there is no room
    // for it; true when added.
    bool add(const SymbolicState& state) {
        int32_t* const part = key.data();
        for (uint32_t p = 0; p < processes; ++p) part[p] = state.locations()[p]->number;
        const int32_t* variables = state.getVariables();
        int32_t* next = part + processes;
        for (uint32_t v : ordinary) *next++ = variables[v];
        const int32_t* metas = state.getMetaVariables();
        for (uint32_t v : meta) *next++ = metas[v];
        const uint32_t hash = base_hash_words(part, width, 0);
        const auto mask = static_cast<uint32_t>(slots.size() - 1);
        for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
            if (slots[slot] == 0) {
                if (uint64_t{count + 1} * width > wordLimit) {
                    overflowed = true;
                    return false;
                }
                if (count % partsPerBlock == 0) {
                    // Owned before the list may grow for it.
                    std::unique_ptr<int32_t[]> block(
                        new int32_t[std::size_t{partsPerBlock} * width]);
                    blocks.push_back(std::move(block));
                }
                std::copy_n(part, width, place(count));
                slots[slot] = ++count;
                if (2 * std::size_t{count} > slots.size()) grow();
                return true;
            }
            if (std::equal(part, part + width, at(slots[slot] - 1))) return false;
        }
    }

    // Copies the locations and the followed variables of one state into
    // another.
    void copy(const SymbolicState& from, SymbolicState& to) const {
        std::copy_n(from.locations(), processes, to.locations());
        const int32_t* variables = from.getVariables();
        int32_t* into = to.getVariables();
        for (uint32_t v : ordinary) into[v] = variables[v];
        const int32_t* metas = from.getMetaVariables();
        int32_t* metasInto = to.getMetaVariables();
        for (uint32_t v : meta) metasInto[v] = metas[v];
    }

    // Writes part k into the state: locations and the followed variables.
    void load(uint32_t k, const System& system, SymbolicState& state) const {
        const int32_t* part = at(k);
        for (uint32_t p = 0; p < processes; ++p) {
            state.setLocation(p, system.processes[p]->locations[static_cast<std::size_t>(part[p])]);
        }
        const int32_t* next = part + processes;
        int32_t* variables = state.getVariables();
        for (uint32_t v : ordinary) variables[v] = *next++;
        int32_t* metas = state.getMetaVariables();
        for (uint32_t v : meta) metas[v] = *next++;
    }

    // The values of every variable over all parts met: of a followed one,
    // those it holds in them; of any other, its declared range.
    ReachableValues values(uint32_t metaCount) const {
        ReachableValues found;
        const VariableInfo& ordinaryTable = VariableInfo::ordinary();
        const VariableInfo& metaTable = VariableInfo::meta();
        found.ordinary.reserve(ordinaryTable.size());
        found.meta.reserve(metaCount);
        std::vector<int32_t> column(count);
        const auto valuesAt = [&](uint32_t word) {
            for (uint32_t k = 0; k < count; ++k) column[k] = at(k)[word];
            std::sort(column.begin(), column.end());
            std::vector<ValueSet::Run> runs;
            for (int32_t value : column) {
                if (!runs.empty() && int64_t{value} <= int64_t{runs.back().last} + 1) {
                    runs.back().last = value;
                } else {
                    runs.push_back({value, value});
                }
            }
            return ValueSet::of(std::move(runs));
        };
        uint32_t position = processes;
        auto followed = ordinary.begin();
        for (uint32_t v = 0; v < ordinaryTable.size(); ++v) {
            if (followed != ordinary.end() && *followed == v) {
                found.ordinary.push_back(valuesAt(position++));
                ++followed;
            } else {
                found.ordinary.push_back(
                    ValueSet::range(ordinaryTable[v].lower, ordinaryTable[v].upper));
            }
        }
        followed = meta.begin();
        for (uint32_t v = 0; v < metaCount; ++v) {
            if (followed != meta.end() && *followed == v) {
                found.meta.push_back(valuesAt(position++));
                ++followed;
            } else {
                found.meta.push_back(ValueSet::range(metaTable[v].lower, metaTable[v].upper));
            }
        }
        return found;
    }

  private:
    // Words of one block of parts.
    static constexpr uint32_t kBlockWords = 1u << 14;

    int32_t* place(uint32_t k) const {
        return blocks[k / partsPerBlock].get() + std::size_t{k % partsPerBlock} * width;
    }
    const int32_t* at(uint32_t k) const { return place(k); }

    void grow() {
        std::vector<uint32_t> larger(2 * slots.size(), 0);
        const auto mask = static_cast<uint32_t>(larger.size() - 1);
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t slot = base_hash_words(at(k), width, 0) & mask;
            while (larger[slot] != 0) slot = (slot + 1) & mask;
            larger[slot] = k + 1;
        }
        slots.swap(larger);
    }

    const uint32_t processes;
    const std::vector<uint32_t>& ordinary;
    const std::vector<uint32_t>& meta;
    const uint32_t width;
    const uint32_t partsPerBlock;
    const uint64_t wordLimit;
    uint32_t count = 0;
    bool overflowed = false;
    // The part being added.
    std::vector<int32_t> key;
    std::vector<std::unique_ptr<int32_t[]>> blocks;
    std::vector<uint32_t> slots;
};

// Takes each transition the filter enumerates from the state it lends and
// adds the discrete part it leads to. The guards the projection evaluates
// restrict the zone as the successor stage's do (a guard that cannot hold
// from the universal zone holds from no zone); the updates it runs run as
// there. Each transition starts from the lent state's part copied into one
// scratch state, with the universal zone: what the projection does not
// follow is never read, so the cost of a transition does not grow with it.
class Successors : public pipeline::Sink<SuccessorPair> {
  public:
    Successors(System& system, const ValueProjection& projection, DiscreteParts& parts,
               const EvaluationStepAccount& steps, uint64_t limit)
        : system(system), projection(projection), parts(parts), steps(steps), limit(limit) {}

    // The state every transition is taken in; the caller keeps it.
    void takeTransitionsIn(SymbolicState* state) { scratch = state; }

    uint64_t transitions = 0;
    // More transitions than the limit were offered, or an update ran out
    // of evaluation steps: the rest of the state's are passed over, and the
    // exploration ends after it.
    bool stopped() const { return transitions > limit || steps.exhausted(); }

    bool put(SuccessorPair* item) override {
        // The end marker hands the state back to the exploration.
        if (item->second.isEmpty()) return true;
        if (stopped() || ++transitions > limit) return false;
        SymbolicState& next = *scratch;
        parts.copy(*item->first, next);
        dbm_init_unconstrained(region::matrix(next.zone), region::dimension(next.zone));
        Edge* const* const first = item->second.begin();
        Edge* const* const last = item->second.end();
        for (Edge* const* edge = first; edge != last; ++edge) {
            if ((flagsOf(projection, **edge) & ValueProjection::kGuardEvaluated) != 0 &&
                !(*edge)->constrainGuard(next)) {
                return false;
            }
        }
        for (Edge* const* edge = first; edge != last; ++edge) {
            next.setLocation(static_cast<uint32_t>((*edge)->process->index), (*edge)->target);
        }
        try {
            if (system.beforeUpdate && projection.beforeUpdate) {
                system.beforeUpdate->evaluate(&next);
            }
            for (Edge* const* edge = first; edge != last; ++edge) {
                if ((flagsOf(projection, **edge) & ValueProjection::kUpdateRun) != 0 &&
                    !(*edge)->applyUpdate(next, refused)) {
                    return false;
                }
            }
            if (system.afterUpdate && projection.afterUpdate) {
                system.afterUpdate->evaluate(&next);
            }
        } catch (const std::runtime_error&) {
            // An update that cannot be evaluated: the same from every zone,
            // unless it was stopped for want of steps (stopped()).
            return false;
        }
        parts.add(next);
        return true;
    }

  private:
    System& system;
    const ValueProjection& projection;
    DiscreteParts& parts;
    const EvaluationStepAccount& steps;
    const uint64_t limit;
    SymbolicState* scratch = nullptr;
    RefusedAssignment refused;
};

// The followed meta variables: those of the model only.
std::vector<uint32_t> modelMetas(const std::vector<uint32_t>& meta, uint32_t metaCount) {
    std::vector<uint32_t> kept;
    for (uint32_t v : meta) {
        if (v < metaCount) kept.push_back(v);
    }
    return kept;
}

}  // namespace

ValueExploration exploreValues(System& system, uint32_t metaCount,
                               const ValueProjection& projection,
                               const ValueExplorationLimits& limits) {
    ValueExploration exploration;
    const auto metas = std::min(metaCount, static_cast<uint32_t>(VariableInfo::meta().size()));
    try {
        EvaluationStepAccount steps(limits.steps);
        const std::vector<uint32_t> meta = modelMetas(projection.meta, metas);
        DiscreteParts parts(system, projection.ordinary, meta, limits.words);
        const std::unique_ptr<TransitionFilter> transitions(TransitionFilter::create());
        Successors successors(system, projection, parts, steps, limits.transitions);
        transitions->connect(&successors);
        transitions->setProperty(pipeline::KEY_SYSTEM, &system);
        const GuardsTakenAsHolding taken(system, projection);
        const auto within = [&] {
            return parts.size() <= limits.states && !parts.full() && !successors.stopped();
        };
        bool evaluated = true;
        try {
            Held initial{system.getInitialState()};
            Held scratch{SymbolicState::clone(initial.state)};
            Held working{SymbolicState::clone(initial.state)};
            successors.takeTransitionsIn(scratch.state);
            transitions->initialise();
            const uint32_t n = region::dimension(initial.state->zone);
            parts.add(*initial.state);
            for (uint32_t k = 0; k < parts.size() && within(); ++k) {
                parts.load(k, system, *working.state);
                dbm_init_unconstrained(region::matrix(working.state->zone), n);
                // The filter holds the state for the call and lets it go if
                // the call raises; its end marker hands it back.
                SymbolicState* lent = std::exchange(working.state, nullptr);
                transitions->put(lent);
                working.state = lent;
            }
            transitions->finish();
        } catch (const std::runtime_error&) {
            // A guard or the initial state that cannot be evaluated, or
            // evaluation steps run out.
            evaluated = false;
        }
        exploration.states = parts.size();
        exploration.transitions = successors.transitions;
        exploration.words = parts.words();
        exploration.steps = limits.steps - steps.available();
        if (evaluated && within() && !steps.exhausted()) {
            exploration.values = parts.values(metas);
            exploration.complete = true;
        }
    } catch (const std::bad_alloc&) {
        // Everything the exploration took is given back by now.
        exploration.complete = false;
        exploration.outOfMemory = true;
    }
    return exploration;
}

ValueExploration exploreValues(System& system, uint32_t metaCount,
                               const ValueExplorationLimits& limits) {
    ValueProjection whole;
    try {
        whole.ordinary.resize(VariableInfo::ordinary().size());
        whole.meta.resize(std::min(metaCount, static_cast<uint32_t>(VariableInfo::meta().size())));
    } catch (const std::bad_alloc&) {
        ValueExploration none;
        none.outOfMemory = true;
        return none;
    }
    for (uint32_t v = 0; v < whole.ordinary.size(); ++v) whole.ordinary[v] = v;
    for (uint32_t v = 0; v < whole.meta.size(); ++v) whole.meta[v] = v;
    return exploreValues(system, metaCount, whole, limits);
}
