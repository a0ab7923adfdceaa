#pragma once

#include <cstddef>
#include <unordered_set>
#include <vector>

#include "tests/server/random_network.h"

// One condition on a state of a random network: a process in a location, a
// variable compared with a constant, or a non-strict clock constraint.
struct StateAtom {
    enum class Kind { At, Value, Clock };
    Kind kind;
    int process = 0;
    int location = 0;
    int variable = 0;
    RandomNetwork::Comparison comparison = RandomNetwork::Comparison::Equal;
    int constant = 0;
    RandomNetwork::ClockConstraint clock{};
};

// Answers reachability questions about a random network by exploring it
// state by state with integer delays, independently of the verifier. A
// state holds the locations, the variable values, every clock capped at one
// above the largest constant of the model and its queries, and every clock
// difference clamped to the same magnitude: beyond it no constraint of the network tells values apart.
// Because the network is closed, a discrete state (and any non-strict clock
// condition on it) is reachable in dense time exactly when it is reachable
// with integer delays.
class NetworkOracle {
  public:
    explicit NetworkOracle(const RandomNetwork& network);

    // Whether some reachable state meets every atom.
    bool reachable(const std::vector<StateAtom>& conjunction) const;

    // Whether integer exploration decides the deadlock predicate exactly:
    // for one clock, time passing everywhere and no urgency, the deadlocked
    // part of a reachable zone always holds an integer valuation.
    bool decidesDeadlock() const;
    // Whether a reachable state can take no action, now or after any delay.
    bool deadlockReachable() const;

    std::size_t stateCount() const { return states_.size(); }

  private:
    using State = std::vector<int>;
    struct StateHash {
        std::size_t operator()(const State& state) const;
    };

    State initialState() const;
    int clockValue(const State& state, int clock) const;
    int difference(const State& state, int clock, int other) const;
    bool holds(const State& state, const RandomNetwork::ClockConstraint& constraint) const;
    bool holds(const State& state, const RandomNetwork::Edge& edge) const;
    bool holds(const State& state, const StateAtom& atom) const;
    bool invariantsHold(const State& state) const;
    bool committed(const State& state) const;
    bool timeMayPass(const State& state) const;
    void reset(State& state, int clock) const;
    // The state one time unit later, or false when time may not pass there
    // or an invariant forbids it.
    bool delay(const State& state, State& later) const;
    // Every action successor, with the invariants of its locations holding.
    std::vector<State> actionSuccessors(const State& state) const;
    void fire(const State& state, const std::vector<std::pair<int, int>>& transition,
              std::vector<State>& successors) const;
    bool deadlocked(const State& state) const;

    const RandomNetwork& network_;
    int cap_;
    std::size_t clockBase_;
    std::size_t differenceBase_;
    std::unordered_set<State, StateHash> states_;
};
