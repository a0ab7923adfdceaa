#include "verifier/filters/priority_filter.h"

#include <algorithm>
#include <cstdlib>

#include "dbm/federation.h"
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
    // Levels run from 0 to at most the process count - 1; a larger level
    // still gets a counter.
    int32_t highest = static_cast<int32_t>(system->processes.size()) - 1;
    for (const base::Ref<Process>& process : system->processes) {
        if (process->priority < 0) throw Bug("Negative process priority");
        highest = std::max(highest, process->priority);
    }
    levelCount = static_cast<uint32_t>(highest + 1);
    levelCountsA.assign(levelCount, 0);
    levelCountsB.assign(levelCount, 0);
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

bool PriorityFilter::precedes(SymbolicState* state, ConstEdgeArray a, ConstEdgeArray b) {
    return precedes(Transition{a, priorityOf(state, a)}, Transition{b, priorityOf(state, b)});
}

bool PriorityFilter::precedes(const Transition& a, const Transition& b) {
    if (a.edges == b.edges) return false;
    if (a.priority != b.priority) return a.priority > b.priority;
    std::fill(levelCountsA.begin(), levelCountsA.end(), 0);
    std::fill(levelCountsB.begin(), levelCountsB.end(), 0);
    int32_t countA = 0;
    int32_t countB = 0;
    for (Edge* edge : a.edges) {
        ++levelCountsA[static_cast<uint32_t>(edge->process->priority)];
        ++countA;
    }
    for (Edge* edge : b.edges) {
        ++levelCountsB[static_cast<uint32_t>(edge->process->priority)];
        ++countB;
    }
    int32_t d = std::min(countA, countB);
    for (uint32_t level = levelCount; level-- > 0 && d > 0;) {
        const int32_t ca = levelCountsA[level];
        const int32_t cb = levelCountsB[level];
        if (ca == cb) {
            d -= ca;
        } else {
            return ca > cb && cb != d;
        }
    }
    return false;
}

void PriorityFilter::clear() {
    buffer.clear();
    transitions.clear();
    parts.clear();
    partOwners.clear();
    enabled.clear();
    enabledKnown.clear();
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
    for (ConstEdgeArray edges : buffer) transitions.push_back({edges, priorityOf(state, edges)});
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

bool PriorityFilter::consistentOrder() const {
    const std::size_t n = transitions.size();
    for (std::size_t t = 0; t < n; ++t) {
        for (std::size_t u = 0; u < n; ++u) {
            if (before[u * n + t] == 0) continue;
            if (u > t) return false;
            for (std::size_t w = 0; w < u; ++w) {
                if (before[w * n + u] != 0 && before[w * n + t] == 0) return false;
            }
        }
    }
    return true;
}

DBMHandle PriorityFilter::enabledZone(SymbolicState* state, uint32_t transition) {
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
    enabled[transition] = holds ? DBMHandle(region::matrix(copy->zone), n) : DBMHandle::empty(n);
    enabledKnown[transition] = 1;
    SymbolicState::release(copy);
    return enabled[transition];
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
    for (std::size_t t = 0; t < n; ++t) {
        Federation covered(dim);
        if (consistent) {
            for (std::size_t k = 0; k < parts.size(); ++k) {
                if (before[partOwners[k] * n + t] == 0) continue;
                FederationCell* cell = Federation::allocateCell(nullptr);
                cell->zone = parts[k];
                covered.pushCell(cell);
            }
        } else {
            for (std::size_t u = 0; u < n; ++u) {
                if (before[u * n + t] == 0) continue;
                const DBMHandle blocking = enabledZone(state, static_cast<uint32_t>(u));
                if (blocking.isEmpty()) continue;
                FederationCell* cell = Federation::allocateCell(nullptr);
                cell->zone = blocking;
                covered.pushCell(cell);
            }
        }
        Federation remaining(zone);
        remaining.subtract(covered);
        for (const DBMHandle& part : remaining) {
            SymbolicState* successor = SymbolicState::cloneWithoutZone(state);
            bool holds = true;
            try {
                part.copyTo(region::matrix(successor->zone), dim);
                for (Edge* edge : transitions[t].edges) {
                    if (!edge->constrainGuard(*successor)) {
                        holds = false;
                        break;
                    }
                }
            } catch (...) {
                SymbolicState::release(successor);
                throw;
            }
            if (!holds) {
                SymbolicState::release(successor);
                continue;
            }
            parts.emplace_back(region::matrix(successor->zone), dim);
            partOwners.push_back(static_cast<uint32_t>(t));
            SuccessorPair pair(successor, transitions[t].edges);
            next->put(&pair);
        }
    }
}
