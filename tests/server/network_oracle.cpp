/*
 * Explores a random network breadth first from its initial state, then answers reachability,
 * deadlock and liveness questions on the finished graph. The constructor does all the exploring:
 * for each state it records the action successors and the half-unit delay successor in vectors
 * that share the state's index, so a query is a walk over indices. The overloads named holds
 * evaluate constraints, guards, atoms and formulas on one state. Liveness keeps only the steps
 * that stay inside a formula and looks there for runs that never have to leave. The network is
 * held by reference and read again by queries, so it must outlive the oracle.
 */
#include "tests/server/network_oracle.h"

#include <algorithm>
#include <utility>

namespace {

using Network = RandomNetwork;
using Transition = std::vector<std::pair<int, int>>;  // (process, edge) pairs, sender first

// Less and Greater include equality: Less on 3 and 3 is true. Both arguments must be in the same
// unit, so callers double a constant before comparing it with a clock.
bool compare(int value, Network::Comparison comparison, int constant) {
    switch (comparison) {
        case Network::Comparison::Less:
            return value <= constant;
        case Network::Comparison::Greater:
            return value >= constant;
        case Network::Comparison::Equal:
            return value == constant;
        case Network::Comparison::Different:
            return value != constant;
    }
    return false;
}

}  // namespace

// Only clock atoms can make a formula open. One without any is closed even when negated, since
// locations and variable values do not change while time passes.
bool StateFormula::closed() const {
    for (const auto& conjunction : disjuncts) {
        for (const StateAtom& atom : conjunction) {
            if (atom.kind != StateAtom::Kind::Clock) continue;
            // A clock kept away from a constant is open, and so is every
            // negated clock atom.
            if (negated || atom.clock.comparison == Network::Comparison::Different) return false;
        }
    }
    return true;
}

// Layout of a state: one location per process, the variable values, the
// capped clock values in half units, then the clamped difference clock i -
// clock j for every i < j.
NetworkOracle::NetworkOracle(const RandomNetwork& network)
    : network_(network),
      cap_(2 * (RandomNetwork::kMaxQueryConstant + 1)),
      clockBase_(network.processes.size() + network.variables.size()),
      differenceBase_(clockBase_ + network.clocks.size()) {
    const State initial = initialState();
    // With an initial state that breaks an invariant the graph stays empty, and queries must cope
    // with having no state 0.
    if (!invariantsHold(initial)) return;
    // Returns the index of the state, giving it the next free one if it is new. The map keeps its
    // own copy as the key, so the state can still be moved into the vector afterwards.
    auto add = [this](State state) {
        const auto [it, inserted] = index_.emplace(state, states_.size());
        if (inserted) states_.push_back(std::move(state));
        return it->second;
    };
    add(initial);
    // The bound is read again each round because add appends new states. Each round pushes exactly
    // one entry to actions_ and one to delays_, which keeps both aligned with states_. Capped
    // clocks and differences keep the number of states finite.
    for (std::size_t next = 0; next < states_.size(); ++next) {
        // The vector grows below: work on a copy.
        const State state = states_[next];
        std::vector<std::size_t> successors;
        for (State& successor : actionSuccessors(state)) {
            successors.push_back(add(std::move(successor)));
        }
        State later;
        const long delayed = delay(state, later) ? static_cast<long>(add(std::move(later))) : -1;
        actions_.push_back(std::move(successors));
        delays_.push_back(delayed);
    }
}

// Differences can be negative; the cast to an unsigned type wraps, which is well defined.
// Collisions cost only time, as the map still compares whole vectors.
std::size_t NetworkOracle::StateHash::operator()(const State& state) const {
    std::size_t hash = 0;
    for (const int value : state) hash = hash * 131 + static_cast<std::size_t>(value + 7);
    return hash;
}

NetworkOracle::State NetworkOracle::initialState() const {
    const std::size_t clocks = network_.clocks.size();
    // The zeros put each process in location 0 with clocks and differences at 0. There is one slot
    // per pair of clocks: 3 clocks need 3 * 2 / 2 = 3.
    State state(differenceBase_ + clocks * (clocks - 1) / 2, 0);
    for (std::size_t v = 0; v < network_.variables.size(); ++v) {
        state[network_.processes.size() + v] = network_.variables[v].initial;
    }
    return state;
}

int NetworkOracle::clockValue(const State& state, int clock) const {
    return state[clockBase_ + clock];
}

// Only pairs with the lower clock first are stored, so the opposite order is read with its sign
// flipped. With 4 clocks the pairs run 01, 02, 03, 12, 13, 23; pair (1, 3) gets 1 * 4 - 1 + 1 = 4,
// the fifth slot.
int NetworkOracle::difference(const State& state, int clock, int other) const {
    if (clock == other) return 0;
    const int low = std::min(clock, other);
    const int high = std::max(clock, other);
    const int clocks = static_cast<int>(network_.clocks.size());
    // Pairs (low, high) in row order.
    const int index = low * clocks - low * (low + 1) / 2 + (high - low - 1);
    const int value = state[differenceBase_ + index];
    return clock == low ? value : -value;
}

// A negative other means a bound on a single clock, and a negative variable means the bound is the
// constant.
bool NetworkOracle::holds(const State& state, const Network::ClockConstraint& c) const {
    const int value =
        c.other < 0 ? clockValue(state, c.clock) : difference(state, c.clock, c.other);
    const int bound =
        c.variable < 0 ? c.constant : state[network_.processes.size() + c.variable];
    // Clocks are kept in half units while bounds are whole units: clock <= 3 becomes value <= 6.
    return compare(value, c.comparison, 2 * bound);
}

// Tests the guards only. Callers must check themselves that the process is in the edge's source
// location.
bool NetworkOracle::holds(const State& state, const Network::Edge& edge) const {
    for (const auto& c : edge.clockGuard) {
        if (!holds(state, c)) return false;
    }
    for (const auto& c : edge.dataGuard) {
        if (!compare(state[network_.processes.size() + c.variable], c.comparison, c.constant)) {
            return false;
        }
    }
    return true;
}

// Deadlock and Live depend on the successors recorded for the state, so they need its index and a
// finished exploration. Other atoms need just the state's values.
bool NetworkOracle::holdsAt(std::size_t index, const StateAtom& atom) const {
    switch (atom.kind) {
        case StateAtom::Kind::Deadlock:
            return deadlocked(index);
        case StateAtom::Kind::Live:
            return !deadlocked(index);
        default:
            return holds(states_[index], atom);
    }
}

bool NetworkOracle::holds(const State& state, const StateAtom& atom) const {
    switch (atom.kind) {
        case StateAtom::Kind::At:
            return state[atom.process] == atom.location;
        case StateAtom::Kind::Value:
            return compare(state[network_.processes.size() + atom.variable], atom.comparison,
                           atom.constant);
        case StateAtom::Kind::Clock:
            return holds(state, atom.clock);
        // A bare state does not tell its place in the graph, so both atoms count as false here;
        // holdsAt is the one that answers them.
        case StateAtom::Kind::Deadlock:
        case StateAtom::Kind::Live:
            break;
    }
    return false;
}

bool NetworkOracle::holdsDuringDelay(const State& state, const StateAtom& atom) const {
    // Atoms on locations, values and clock differences keep their value; a
    // clock at v half units runs through the open interval (v, v + 1), in
    // which an integer bound decides alike everywhere, and no equality holds.
    if (atom.kind != StateAtom::Kind::Clock || atom.clock.other >= 0) return holds(state, atom);
    const int value = clockValue(state, atom.clock.clock);
    const int bound = 2 * atom.clock.constant;
    switch (atom.clock.comparison) {
        case Network::Comparison::Less:
            // The bound is even, so it never falls strictly between two neighbouring half units.
            // For clock <= 3 the bound is 6: from 5 the interval ends at 6 and the atom holds,
            // from 6 it has already gone past.
            return value + 1 <= bound;
        case Network::Comparison::Greater:
            // The lower end decides: for clock >= 3, starting at 6 is enough, while from 5 the
            // whole open interval is still too low.
            return value >= bound;
        case Network::Comparison::Equal:
            return false;
        case Network::Comparison::Different:
            return true;
    }
    return false;
}

bool NetworkOracle::holds(const State& state, const StateFormula& formula, bool duringDelay) const {
    const bool any = std::any_of(
        formula.disjuncts.begin(), formula.disjuncts.end(), [&](const std::vector<StateAtom>& c) {
            return std::all_of(c.begin(), c.end(), [&](const StateAtom& atom) {
                return duringDelay ? holdsDuringDelay(state, atom) : holds(state, atom);
            });
        });
    // Without disjuncts the formula is false, or true when negated. An empty conjunction is met by
    // every state.
    return any != formula.negated;
}

// Only the invariants of the locations the processes are in now count, so this must run after the
// targets, resets and assignments of a step have been applied.
bool NetworkOracle::invariantsHold(const State& state) const {
    for (std::size_t p = 0; p < network_.processes.size(); ++p) {
        for (const auto& c : network_.processes[p].locations[state[p]].invariant) {
            if (!holds(state, c)) return false;
        }
    }
    return true;
}

bool NetworkOracle::committed(const State& state) const {
    for (std::size_t p = 0; p < network_.processes.size(); ++p) {
        if (network_.processes[p].locations[state[p]].committed) return true;
    }
    return false;
}

// Looks at the state itself, not at where a delay would lead: delay checks the invariants after
// the step separately.
bool NetworkOracle::timeMayPass(const State& state) const {
    const int processes = static_cast<int>(network_.processes.size());
    for (int p = 0; p < processes; ++p) {
        const auto& location = network_.processes[p].locations[state[p]];
        if (location.committed || location.urgent) return false;
    }
    // An enabled urgent synchronisation stops time: a sender alone on a
    // broadcast channel, a sender and a receiver of two processes otherwise.
    for (int c = 0; c < static_cast<int>(network_.channels.size()); ++c) {
        const Network::Channel& channel = network_.channels[c];
        // Channels that are not urgent never hold time back, even when a synchronisation on them
        // is enabled.
        if (!channel.urgent) continue;
        std::vector<int> senders;
        std::vector<int> receivers;
        for (int p = 0; p < processes; ++p) {
            for (const auto& edge : network_.processes[p].edges) {
                if (edge.source != state[p] || edge.channel != c || !holds(state, edge)) continue;
                (edge.send ? senders : receivers).push_back(p);
            }
        }
        if (channel.broadcast && !senders.empty()) return false;
        for (const int s : senders) {
            for (const int r : receivers) {
                // One process may have both a sending and a receiving edge enabled, but it cannot
                // synchronise with itself.
                if (s != r) return false;
            }
        }
    }
    return true;
}

// Stores each difference anew as 0 minus the other clock. With clock 1 at 5, resetting clock 0
// stores -5 for the pair; with clock 0 at 5, resetting clock 1 stores +5, as the pair is kept as
// clock 0 minus clock 1. Two resets in a row leave 0, since the second reads the first clock as 0.
void NetworkOracle::reset(State& state, int clock) const {
    state[clockBase_ + clock] = 0;
    const int clocks = static_cast<int>(network_.clocks.size());
    for (int other = 0; other < clocks; ++other) {
        if (other == clock) continue;
        // The other clock's capped value is exact unless it reached the cap,
        // in which case the difference is beyond the clamp anyway.
        const int value = -clockValue(state, other);
        const int low = std::min(clock, other);
        const int high = std::max(clock, other);
        const int index = low * clocks - low * (low + 1) / 2 + (high - low - 1);
        state[differenceBase_ + index] = clock == low ? value : -value;
    }
}

// True for a network without clocks, so such a network gets no delay steps.
bool NetworkOracle::allClocksCapped(const State& state) const {
    for (std::size_t c = 0; c < network_.clocks.size(); ++c) {
        if (state[clockBase_ + c] < cap_) return false;
    }
    return true;
}

bool NetworkOracle::delay(const State& state, State& later) const {
    // Refusing once all clocks are capped means a delay successor differs from its source: at
    // least one clock grew. Chains of delays therefore end and can never close a cycle.
    if (!timeMayPass(state) || allClocksCapped(state)) return false;
    later = state;
    for (std::size_t c = 0; c < network_.clocks.size(); ++c) {
        // The differences are left alone because all clocks advance together. A capped clock
        // stands still here, yet its stored difference stays that of the real values.
        later[clockBase_ + c] = std::min(later[clockBase_ + c] + 1, cap_);
    }
    return invariantsHold(later);
}

// Applies one whole transition and appends the result only if the new locations' invariants hold.
// The order of the pairs matters, since later edges read what earlier ones wrote.
void NetworkOracle::fire(const State& state, const Transition& transition,
                         std::vector<State>& successors) const {
    // Guards were tested on the source state; the sender's updates run
    // before the receivers', in process order.
    State next = state;
    // All participants move before any update runs; updates touch only clocks and variables, so
    // the invariants at the end see every target location.
    for (const auto& [p, e] : transition) next[p] = network_.processes[p].edges[e].target;
    for (const auto& [p, e] : transition) {
        const Network::Edge& edge = network_.processes[p].edges[e];
        for (const int c : edge.resets) reset(next, c);
        for (const auto& a : edge.assignments) {
            const int base = network_.processes.size();
            // Reads from next, not from the source state, so a receiver sees values the sender has
            // just assigned. A negative source means 0, which makes the assignment a plain
            // constant.
            const int source = a.source < 0 ? 0 : next[base + a.source];
            // Wraps past the variable's maximum: with max 3, a source of 3 and an addend of 1 give
            // 4 % 4 = 0.
            next[base + a.variable] = (source + a.addend) % (network_.variables[a.variable].max + 1);
        }
    }
    if (invariantsHold(next)) successors.push_back(std::move(next));
}

// Collects internal edges first, then the synchronisations channel by channel. Different
// transitions may give equal states; the constructor maps them to one index, so an action list can
// name a successor twice.
std::vector<NetworkOracle::State> NetworkOracle::actionSuccessors(const State& state) const {
    std::vector<State> successors;
    const bool anyCommitted = committed(state);
    const int processes = static_cast<int>(network_.processes.size());
    auto isCommitted = [&](int p) { return network_.processes[p].locations[state[p]].committed; };
    auto enabled = [&](int p, const Network::Edge& edge) {
        return edge.source == state[p] && holds(state, edge);
    };
    for (int p = 0; p < processes; ++p) {
        const auto& edges = network_.processes[p].edges;
        for (int e = 0; e < static_cast<int>(edges.size()); ++e) {
            // A negative channel marks an edge that its process takes alone.
            if (edges[e].channel >= 0 || !enabled(p, edges[e])) continue;
            // While some process is in a committed location, only transitions with a committed
            // participant may fire. An internal edge has one participant, so that must be its own
            // process.
            if (anyCommitted && !isCommitted(p)) continue;
            fire(state, {{p, e}}, successors);
        }
    }
    for (int c = 0; c < static_cast<int>(network_.channels.size()); ++c) {
        std::vector<std::pair<int, int>> senders;
        // Grouped by process because a broadcast takes one edge from each receiving process, not
        // every enabled edge.
        std::vector<std::vector<int>> receivers(processes);  // per process
        for (int p = 0; p < processes; ++p) {
            const auto& edges = network_.processes[p].edges;
            for (int e = 0; e < static_cast<int>(edges.size()); ++e) {
                if (edges[e].channel != c || !enabled(p, edges[e])) continue;
                if (edges[e].send) {
                    senders.emplace_back(p, e);
                } else {
                    receivers[p].push_back(e);
                }
            }
        }
        for (const auto& [s, se] : senders) {
            if (!network_.channels[c].broadcast) {
                for (int r = 0; r < processes; ++r) {
                    if (r == s) continue;
                    // In a pair it is enough that either the sender or the receiver is committed.
                    if (anyCommitted && !isCommitted(s) && !isCommitted(r)) continue;
                    for (const int re : receivers[r]) fire(state, {{s, se}, {r, re}}, successors);
                }
                continue;
            }
            // Every other process with an enabled receiver takes part with
            // one of them.
            bool participantCommitted = isCommitted(s);
            std::vector<int> groups;
            for (int r = 0; r < processes; ++r) {
                if (r == s || receivers[r].empty()) continue;
                groups.push_back(r);
                participantCommitted = participantCommitted || isCommitted(r);
            }
            // For a broadcast, one committed receiver is enough to let the transition through, so
            // this can be decided only after all groups are known.
            if (anyCommitted && !participantCommitted) continue;
            std::vector<std::size_t> choice(groups.size(), 0);
            // Counts through all combinations like an odometer, the first group turning fastest.
            // Two groups with 2 and 3 edges give (0,0), (1,0), (0,1), (1,1), (0,2), (1,2). Without
            // receivers the body fires the sender alone once and stops.
            while (true) {
                Transition transition{{s, se}};
                for (std::size_t g = 0; g < groups.size(); ++g) {
                    transition.emplace_back(groups[g], receivers[groups[g]][choice[g]]);
                }
                fire(state, transition, successors);
                std::size_t g = 0;
                // A group that runs past its last edge goes back to 0 and carries into the next; a
                // carry out of the last group means every combination was used.
                while (g < groups.size() && ++choice[g] == receivers[groups[g]].size()) {
                    choice[g++] = 0;
                }
                if (g == groups.size()) break;
            }
        }
    }
    return successors;
}

bool NetworkOracle::reachable(const std::vector<StateAtom>& conjunction) const {
    return reachable(StateFormula{{conjunction}});
}

// Evaluates through holdsAt rather than the formula overload of holds, so that Deadlock and Live
// atoms get their real answer.
bool NetworkOracle::reachable(const StateFormula& formula) const {
    for (std::size_t s = 0; s < states_.size(); ++s) {
        const bool any = std::any_of(
            formula.disjuncts.begin(), formula.disjuncts.end(),
            [&](const std::vector<StateAtom>& c) {
                return std::all_of(c.begin(), c.end(),
                                   [&](const StateAtom& atom) { return holdsAt(s, atom); });
            });
        if (any != formula.negated) return true;
    }
    return false;
}

bool NetworkOracle::decidesDeadlock() const {
    return network_.clocks.size() == 1;
}

// Follows the single chain of delay successors and fails at the first state with an action. The
// chain is finite because each delay raises a clock until all are capped.
bool NetworkOracle::deadlocked(std::size_t index) const {
    for (long now = static_cast<long>(index); now >= 0; now = delays_[now]) {
        if (!actions_[now].empty()) return false;
    }
    return true;
}

// Walks the same chain as deadlocked, but also demands the formula at each grid point and
// throughout each half step between them.
bool NetworkOracle::stuckInside(std::size_t index, const StateFormula& always) const {
    for (long now = static_cast<long>(index);;) {
        const State& state = states_[now];
        if (!actions_[now].empty() || !holds(state, always, false)) return false;
        // The chain ends for one of three reasons: time may not pass, the next half step breaks an
        // invariant, or all clocks are capped. Only in the last case does time go on, so only then
        // must the formula hold beyond this state.
        if (delays_[now] < 0) {
            // Stuck in time, or every clock is past all constants and time
            // passes for ever.
            return !timeMayPass(state) || !allClocksCapped(state) || holds(state, always, true);
        }
        if (!holds(state, always, true)) return false;
        now = delays_[now];
    }
}

// Marks the states where a run can stay for ever without help (endless time, being stuck, or a
// cycle), then spreads the mark backwards along steps that remain inside.
std::vector<char> NetworkOracle::staysForEver(const StateFormula& always) const {
    const std::size_t count = states_.size();
    std::vector<char> inside(count);
    for (std::size_t s = 0; s < count; ++s) inside[s] = holds(states_[s], always, false);
    // The steps that stay inside: actions, and delays whose half step does.
    std::vector<std::vector<std::size_t>> steps(count);
    for (std::size_t s = 0; s < count; ++s) {
        if (!inside[s]) continue;
        for (const std::size_t t : actions_[s]) {
            if (inside[t]) steps[s].push_back(t);
        }
        const long d = delays_[s];
        // Both end points can satisfy the formula while the time between does not: clock == 3 or
        // clock != 3 style disjunctions change within a step, so the open interval is tested too.
        if (d >= 0 && inside[d] && holds(states_[s], always, true)) steps[s].push_back(d);
    }

    std::vector<char> good(count, 0);
    // Time passing for ever, or no action ever and no way out by delay.
    for (std::size_t s = 0; s < count; ++s) {
        if (!inside[s]) continue;
        // Kept apart from stuckInside because a run may let time pass for ever even where actions
        // are enabled. States with uncapped clocks are reached later by the backward search.
        const bool diverges = timeMayPass(states_[s]) && allClocksCapped(states_[s]) &&
                              holds(states_[s], always, true);
        good[s] = diverges || stuckInside(s, always);
    }
    // Cycles: states of a strongly connected component with a step inside
    // it (delays never return, so the step is an action). Tarjan's
    // algorithm, without recursion.
    std::vector<long> order(count, -1);
    // The smallest visit number known to be reachable within the open component; a state whose low
    // equals its order is the root of its component.
    std::vector<long> low(count, 0);
    std::vector<char> onStack(count, 0);
    std::vector<std::size_t> stack;
    std::vector<std::pair<std::size_t, std::size_t>> calls;  // (state, next step)
    long counter = 0;
    for (std::size_t root = 0; root < count; ++root) {
        if (!inside[root] || order[root] >= 0) continue;
        calls.emplace_back(root, 0);
        while (!calls.empty()) {
            // These are references into the last frame, and emplace_back or pop_back on calls
            // invalidates them. That is why the loop continues right after pushing a child and
            // copies s before popping.
            auto& [s, next] = calls.back();
            if (next == 0 && order[s] < 0) {
                order[s] = low[s] = counter++;
                stack.push_back(s);
                onStack[s] = 1;
            }
            if (next < steps[s].size()) {
                const std::size_t t = steps[s][next++];
                if (order[t] < 0) {
                    // Only a state still on the stack can lead back to s; one that was numbered
                    // but already popped belongs to a finished component.
                    calls.emplace_back(t, 0);
                } else if (onStack[t]) {
                    low[s] = std::min(low[s], order[t]);
                }
                continue;
            }
            const std::size_t done = s;
            calls.pop_back();
            if (!calls.empty()) {
                // Hands the child's result to its parent, the step a recursive version would do
                // after the call returns.
                low[calls.back().first] = std::min(low[calls.back().first], low[done]);
            }
            if (low[done] != order[done]) continue;
            std::vector<std::size_t> component;
            std::size_t t;
            do {
                t = stack.back();
                stack.pop_back();
                onStack[t] = 0;
                component.push_back(t);
            } while (t != done);
            // A component of one state counts only with a step to itself, such as an action that
            // restores the same locations, values and clocks.
            const bool cycle =
                component.size() > 1 ||
                std::find(steps[done].begin(), steps[done].end(), done) != steps[done].end();
            if (cycle) {
                for (const std::size_t c : component) good[c] = 1;
            }
        }
    }
    // Every state inside that can get to one of those while staying inside.
    std::vector<std::vector<std::size_t>> back(count);
    for (std::size_t s = 0; s < count; ++s) {
        for (const std::size_t t : steps[s]) back[t].push_back(s);
    }
    std::vector<std::size_t> work;
    for (std::size_t s = 0; s < count; ++s) {
        if (good[s]) work.push_back(s);
    }
    while (!work.empty()) {
        const std::size_t t = work.back();
        work.pop_back();
        for (const std::size_t s : back[t]) {
            // Marking before pushing puts each state on the work list at most once, so cycles do
            // not keep the search going.
            if (!good[s]) {
                good[s] = 1;
                work.push_back(s);
            }
        }
    }
    return good;
}

// False does not make the answers below wrong when they find a witness; it means that finding none
// proves nothing.
bool NetworkOracle::decidesLiveness(const StateFormula& always, const StateFormula& start) const {
    if (network_.clocks.size() <= 1) return true;
    if (!always.closed() || !start.closed()) return false;
    for (const auto& channel : network_.channels) {
        if (channel.urgent) return false;
    }
    for (const auto& process : network_.processes) {
        for (const auto& location : process.locations) {
            if (location.committed || location.urgent) return false;
            // Three or more clocks are accepted only if no location has an invariant; two clocks
            // may have them.
            if (!location.invariant.empty() && network_.clocks.size() > 2) return false;
        }
    }
    return true;
}

bool NetworkOracle::globally(const StateFormula& always) const {
    // The initial state is index 0. The emptiness test must come first, as there is no entry to
    // read when the initial invariants failed.
    return !states_.empty() && staysForEver(always)[0] != 0;
}

bool NetworkOracle::globallyFromSome(const StateFormula& start, const StateFormula& always) const {
    const std::vector<char> good = staysForEver(always);
    for (std::size_t s = 0; s < states_.size(); ++s) {
        // The start formula is tested at the grid point only, and through holds, so a Deadlock or
        // Live atom in it counts as false.
        if (good[s] && holds(states_[s], start, false)) return true;
    }
    return false;
}

bool NetworkOracle::deadlockReachable() const {
    for (std::size_t s = 0; s < states_.size(); ++s) {
        if (deadlocked(s)) return true;
    }
    return false;
}

bool NetworkOracle::waitingState(std::size_t pick, std::vector<StateAtom>& atoms) const {
    std::vector<std::size_t> waiting;
    for (std::size_t s = 0; s < states_.size(); ++s) {
        const int value = clockValue(states_[s], 0);
        // An even value is a whole number of time units. No action now, yet not deadlocked, means
        // that some later state on the delay chain has one.
        if (value % 2 == 0 && value < cap_ && actions_[s].empty() && !deadlocked(s)) {
            waiting.push_back(s);
        }
    }
    // Leaves atoms untouched on failure, and keeps the modulo below from dividing by zero.
    if (network_.clocks.size() != 1 || waiting.empty()) return false;
    const State& state = states_[waiting[pick % waiting.size()]];
    atoms.clear();
    for (int p = 0; p < static_cast<int>(network_.processes.size()); ++p) {
        StateAtom at{StateAtom::Kind::At};
        at.process = p;
        at.location = state[p];
        atoms.push_back(at);
    }
    StateAtom bound{StateAtom::Kind::Clock};
    // The value is even, so halving is exact: 6 half units give clock <= 3. The -1 makes it a
    // bound on clock 0 alone, and Less includes equality, so the chosen state meets it.
    bound.clock = {0, -1, Network::Comparison::Less, clockValue(state, 0) / 2};
    atoms.push_back(bound);
    return true;
}
