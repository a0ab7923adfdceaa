#include "verifier/filters/value_exploration.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/hash.h"
#include "dbm/unconstrained.h"
#include "pipeline/property_keys.h"
#include "pipeline/sink.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/model/edge.h"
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

// The discrete parts met, each `width` words (the location number of every
// process, the ordinary variables, the followed meta variables), one after
// another in the order they were met, with an open-addressing table over
// them.
class DiscreteParts {
  public:
    DiscreteParts(const System& system, uint32_t variables, uint32_t metas)
        : processes(static_cast<uint32_t>(system.processes.size())),
          variables(variables),
          metas(metas),
          width(processes + variables + metas),
          slots(1024, 0) {}

    uint32_t size() const { return count; }
    const int32_t* at(uint32_t k) const { return words.data() + std::size_t{k} * width; }

    // Adds the state's discrete part unless it was met; true when new.
    bool add(const SymbolicState& state) {
        const std::size_t start = words.size();
        words.resize(start + width);
        int32_t* key = words.data() + start;
        for (uint32_t p = 0; p < processes; ++p) key[p] = state.locations()[p]->number;
        std::copy_n(state.getVariables(), variables, key + processes);
        std::copy_n(state.getMetaVariables(), metas, key + processes + variables);
        const uint32_t hash = base_hash_words(key, width, 0);
        const auto mask = static_cast<uint32_t>(slots.size() - 1);
        for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
            if (slots[slot] == 0) {
                slots[slot] = ++count;
                if (2 * std::size_t{count} > slots.size()) grow();
                return true;
            }
            if (std::equal(key, key + width, at(slots[slot] - 1))) {
                words.resize(start);
                return false;
            }
        }
    }

    // Writes part k into the state: locations and the followed variables.
    void load(uint32_t k, const System& system, SymbolicState& state) const {
        const int32_t* key = at(k);
        for (uint32_t p = 0; p < processes; ++p) {
            state.setLocation(p, system.processes[p]->locations[static_cast<std::size_t>(key[p])]);
        }
        std::copy_n(key + processes, variables, state.getVariables());
        std::copy_n(key + processes + variables, metas, state.getMetaVariables());
    }

    // The values of every followed variable over all parts met.
    ReachableValues values() const {
        ReachableValues found;
        found.ordinary.reserve(variables);
        found.meta.reserve(metas);
        std::vector<int32_t> column(count);
        for (uint32_t v = 0; v < variables + metas; ++v) {
            for (uint32_t k = 0; k < count; ++k) column[k] = at(k)[processes + v];
            std::sort(column.begin(), column.end());
            std::vector<ValueSet::Run> runs;
            for (int32_t value : column) {
                if (!runs.empty() && int64_t{value} <= int64_t{runs.back().last} + 1) {
                    runs.back().last = value;
                } else {
                    runs.push_back({value, value});
                }
            }
            (v < variables ? found.ordinary : found.meta).push_back(ValueSet::of(std::move(runs)));
        }
        return found;
    }

  private:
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
    const uint32_t variables;
    const uint32_t metas;
    const uint32_t width;
    uint32_t count = 0;
    std::vector<int32_t> words;
    std::vector<uint32_t> slots;
};

// Takes each transition the filter enumerates from the state it lends and
// adds the discrete part it leads to. The guards restrict the zone as the
// successor stage's do (a guard that cannot hold from the universal zone
// holds from no zone); the updates run as there.
class Successors : public pipeline::Sink<SuccessorPair> {
  public:
    Successors(System& system, DiscreteParts& parts, uint64_t limit)
        : system(system), parts(parts), limit(limit) {}

    uint64_t transitions = 0;
    // More transitions than the limit were offered: the rest of the
    // state's are passed over, and the exploration ends after it.
    bool exceeded() const { return transitions > limit; }

    bool put(SuccessorPair* item) override {
        SymbolicState* state = item->first;
        if (item->second.isEmpty()) {
            // The end marker hands the state over.
            SymbolicState::release(state);
            return true;
        }
        if (++transitions > limit) return false;
        Held next{SymbolicState::clone(state)};
        Edge* const* const first = item->second.begin();
        Edge* const* const last = item->second.end();
        for (Edge* const* edge = first; edge != last; ++edge) {
            if (!(*edge)->constrainGuard(*next.state)) return false;
        }
        for (Edge* const* edge = first; edge != last; ++edge) {
            next.state->setLocation(static_cast<uint32_t>((*edge)->process->index),
                                    (*edge)->target);
        }
        try {
            if (system.beforeUpdate) system.beforeUpdate->evaluate(next.state);
            for (Edge* const* edge = first; edge != last; ++edge) {
                if (!(*edge)->applyUpdate(*next.state, refused)) return false;
            }
            if (system.afterUpdate) system.afterUpdate->evaluate(next.state);
        } catch (const std::runtime_error&) {
            // An update that cannot be evaluated: the same from every zone.
            return false;
        }
        parts.add(*next.state);
        return true;
    }

  private:
    System& system;
    DiscreteParts& parts;
    const uint64_t limit;
    RefusedAssignment refused;
};

}  // namespace

ValueExploration exploreValues(System& system, uint32_t metaCount,
                               const ValueExplorationLimits& limits) {
    const auto variables = static_cast<uint32_t>(VariableInfo::ordinary().size());
    const auto metas = std::min(metaCount, static_cast<uint32_t>(VariableInfo::meta().size()));
    DiscreteParts parts(system, variables, metas);
    const std::unique_ptr<TransitionFilter> transitions(TransitionFilter::create());
    Successors successors(system, parts, limits.transitions);
    transitions->connect(&successors);
    transitions->setProperty(pipeline::KEY_SYSTEM, &system);
    const auto within = [&] { return parts.size() <= limits.states && !successors.exceeded(); };
    bool evaluated = true;
    try {
        Held initial{system.getInitialState()};
        transitions->initialise();
        const uint32_t n = region::dimension(initial.state->zone);
        parts.add(*initial.state);
        for (uint32_t k = 0; k < parts.size() && within(); ++k) {
            SymbolicState* state = SymbolicState::clone(initial.state);
            parts.load(k, system, *state);
            dbm_init_unconstrained(region::matrix(state->zone), n);
            // The filter owns the state from here, however the call ends.
            transitions->put(state);
        }
        transitions->finish();
    } catch (const std::runtime_error&) {
        // A guard or the initial state that cannot be evaluated.
        evaluated = false;
    }
    ValueExploration exploration;
    exploration.states = parts.size();
    exploration.transitions = successors.transitions;
    exploration.complete = evaluated && within();
    if (exploration.complete) exploration.values = parts.values();
    return exploration;
}
