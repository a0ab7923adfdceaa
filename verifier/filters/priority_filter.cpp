#include "verifier/filters/priority_filter.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "dbm/relation.h"
#include "pipeline/property_keys.h"
#include "verifier/model/bug.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/edge.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"

void PriorityFilter::setProperty(const char* key, const void* value) {
    if (key != pipeline::KEY_SYSTEM) return;
    const auto* system = static_cast<const System*>(value);
    if (system == nullptr) return;
    for (const base::Ref<Process>& process : system->processes) {
        if (process->priority < 0) throw Bug("Negative process priority");
    }
    defaultPriority = system->defaultChannelPriority;
}

int32_t PriorityFilter::priorityOf(SymbolicState* state, ConstEdgeArray edges) {
    Edge* first = edges[0];
    const int32_t sync = first->syncExpression ? first->syncExpression->evaluate(state) : 0;
    if (sync == 0) return defaultPriority;
    const int64_t channel = std::abs(static_cast<int64_t>(sync));
    if (channel > ChannelInfo::size()) throw Bug("Synchronisation value outside the channel table");
    return ChannelInfo::at(static_cast<uint32_t>(channel - 1)).priority;
}

PriorityFilter::Transition PriorityFilter::describe(SymbolicState* state, ConstEdgeArray edges) {
    Transition transition{edges, priorityOf(state, edges), static_cast<uint32_t>(levels.size()), 0};
    for (Edge* edge : edges) levels.push_back(edge->process->priority);
    transition.levelCount = static_cast<uint32_t>(levels.size()) - transition.firstLevel;
    std::sort(levels.begin() + transition.firstLevel, levels.end(), std::greater<int32_t>());
    return transition;
}

bool PriorityFilter::precedes(SymbolicState* state, ConstEdgeArray a, ConstEdgeArray b) {
    const std::size_t mark = levels.size();
    const Transition first = describe(state, ConstEdgeArray::intern(a));
    const Transition second = describe(state, ConstEdgeArray::intern(b));
    const bool result = precedes(first, second);
    levels.resize(mark);
    return result;
}

// On equal channel priorities the edges are counted per process level and
// the levels walked from the highest down, while both transitions have edges
// left: equal counts are matched off; at the first level where they differ,
// a precedes b when a has more edges there and b has an edge left at a lower
// level. With each transition's levels sorted highest first, that is the
// first position, within the shorter list, where the lists differ, a
// precedes b when its level there is the higher one. This relation is
// transitive: of two such first differences, the earlier one decides
// between the outer transitions too.
bool PriorityFilter::precedes(const Transition& a, const Transition& b) {
    ++steps;
    // Interned: equal arrays are one array.
    if (a.edges.get() == b.edges.get()) return false;
    if (a.priority != b.priority) return a.priority > b.priority;
    const int32_t* levelsA = levels.data() + a.firstLevel;
    const int32_t* levelsB = levels.data() + b.firstLevel;
    const uint32_t shorter = std::min(a.levelCount, b.levelCount);
    for (uint32_t k = 0; k < shorter; ++k) {
        ++steps;
        if (levelsA[k] != levelsB[k]) return levelsA[k] > levelsB[k];
    }
    return false;
}

void PriorityFilter::clear() {
    buffer.clear();
    transitions.clear();
    levels.clear();
    parts.clear();
    partOwners.clear();
    enabled.clear();
    enabledKnown.clear();
    blocking.clear();
    lastBlocking.clear();
    lastRemaining.reset();
}

bool PriorityFilter::put(SuccessorPair* item) {
    if (!item->second.isEmpty()) {
        buffer.push_back(ConstEdgeArray::intern(item->second));
        return true;
    }
    SymbolicState* state = item->first;
    try {
        order(state);
        if (region::dimension(state->zone) < 2) {
            passDiscrete(state);
        } else {
            passZones(state);
        }
    } catch (...) {
        clear();
        SymbolicState::release(state);
        throw;
    }
    clear();
    SymbolicState::release(state);
    return true;
}

void PriorityFilter::order(SymbolicState* state) {
    transitions.clear();
    levels.clear();
    for (ConstEdgeArray edges : buffer) transitions.push_back(describe(state, edges));
    // Insertion sort: well defined for any comparison, and stable.
    for (std::size_t i = 1; i < transitions.size(); ++i) {
        const Transition moving = transitions[i];
        std::size_t j = i;
        while (j > 0 && precedes(moving, transitions[j - 1])) {
            transitions[j] = transitions[j - 1];
            --j;
        }
        transitions[j] = moving;
    }
    const std::size_t n = transitions.size();
    before.assign(n * n, 0);
    for (std::size_t u = 0; u < n; ++u) {
        for (std::size_t t = 0; t < n; ++t) {
            before[u * n + t] = precedes(transitions[u], transitions[t]) ? 1 : 0;
        }
    }
}

void PriorityFilter::passDiscrete(SymbolicState* state) {
    const std::size_t n = transitions.size();
    for (std::size_t t = 0; t < n; ++t) {
        bool blocked = false;
        for (std::size_t u = 0; u < n && !blocked; ++u) blocked = before[u * n + t] != 0;
        if (blocked) continue;
        SuccessorPair pair(SymbolicState::clone(state), transitions[t].edges);
        next->put(&pair);
    }
}

// Precedence is transitive (see precedes), so a transition's predecessors
// include their own predecessors, and the order is consistent when none of
// them comes after it.
bool PriorityFilter::consistentOrder() {
    const std::size_t n = transitions.size();
    for (std::size_t t = 0; t < n; ++t) {
        for (std::size_t u = t + 1; u < n; ++u) {
            ++steps;
            if (before[u * n + t] != 0) return false;
        }
    }
    return true;
}

DBMHandle PriorityFilter::enabledZone(SymbolicState* state, const DBMHandle& zone,
                                      uint32_t transition) {
    if (enabledKnown[transition] != 0) return enabled[transition];
    const uint32_t n = region::dimension(state->zone);
    SymbolicState* copy = SymbolicState::clone(state);
    bool holds = true;
    try {
        for (Edge* edge : transitions[transition].edges) {
            if (!edge->constrainGuard(*copy)) {
                holds = false;
                break;
            }
        }
    } catch (...) {
        SymbolicState::release(copy);
        throw;
    }
    if (!holds) {
        enabled[transition] = DBMHandle::empty(n);
    } else if (dbm_is_subset(zone.bounds(), region::matrix(copy->zone), n)) {
        enabled[transition] = zone;
    } else {
        enabled[transition] = DBMHandle(region::matrix(copy->zone), n);
    }
    enabledKnown[transition] = 1;
    SymbolicState::release(copy);
    return enabled[transition];
}

// Blocking zones are parts of the state's zone, so one that is the zone
// itself (shares its node) leaves nothing, whatever else blocks.
Federation PriorityFilter::remainingZones(const DBMHandle& zone,
                                          const std::vector<DBMHandle>& blockers,
                                          const std::vector<uint32_t>& blocking) {
    for (uint32_t k : blocking) {
        if (blockers[k].word() == zone.word()) return Federation(zone.dimension());
    }
    if (lastRemaining && blocking == lastBlocking) return *lastRemaining;
    Federation covered(zone.dimension());
    for (uint32_t k : blocking) {
        FederationCell* cell = Federation::allocateCell(nullptr);
        cell->zone = blockers[k];
        covered.pushCell(cell);
    }
    Federation remaining(zone);
    remaining.subtract(covered);
    subtracted += blocking.size();
    lastBlocking = blocking;
    lastRemaining = remaining;
    return remaining;
}

void PriorityFilter::passZones(SymbolicState* state) {
    const uint32_t dim = region::dimension(state->zone);
    const std::size_t n = transitions.size();
    const DBMHandle zone(region::matrix(state->zone), dim);
    const bool consistent = consistentOrder();
    if (!consistent) {
        enabled.assign(n, DBMHandle());
        enabledKnown.assign(n, 0);
    }
    lastRemaining.reset();
    for (std::size_t t = 0; t < n; ++t) {
        blocking.clear();
        if (consistent) {
            for (std::size_t k = 0; k < parts.size(); ++k) {
                if (before[partOwners[k] * n + t] != 0) blocking.push_back(static_cast<uint32_t>(k));
            }
        } else {
            for (std::size_t u = 0; u < n; ++u) {
                if (before[u * n + t] == 0) continue;
                if (enabledZone(state, zone, static_cast<uint32_t>(u)).isEmpty()) continue;
                blocking.push_back(static_cast<uint32_t>(u));
            }
        }
        const Federation remaining =
            remainingZones(zone, consistent ? parts : enabled, blocking);
        for (const DBMHandle& part : remaining) {
            SymbolicState* successor = SymbolicState::cloneWithoutZone(state);
            // Ours until it is handed on.
            try {
                part.copyTo(region::matrix(successor->zone), dim);
                bool holds = true;
                for (Edge* edge : transitions[t].edges) {
                    if (!edge->constrainGuard(*successor)) {
                        holds = false;
                        break;
                    }
                }
                if (!holds) {
                    SymbolicState::release(successor);
                    continue;
                }
                const dbm_bound_t* bounds = region::matrix(successor->zone);
                // A part that is the whole zone shares its node, which tells
                // the lower transitions that nothing is left for them.
                if (part.word() == zone.word() && dbm_is_subset(zone.bounds(), bounds, dim)) {
                    parts.push_back(zone);
                } else {
                    parts.emplace_back(bounds, dim);
                }
                partOwners.push_back(static_cast<uint32_t>(t));
            } catch (...) {
                SymbolicState::release(successor);
                throw;
            }
            SuccessorPair pair(successor, transitions[t].edges);
            next->put(&pair);
        }
    }
}
