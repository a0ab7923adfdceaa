#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "tests/server/random_network.h"

// One condition on a state of a random network: a process in a location, a
// variable compared with a constant, a non-strict clock constraint, or
// whether the valuation is deadlocked (no action is possible from it, now or
// after any delay its invariants allow) or not.
struct StateAtom {
    enum class Kind { At, Value, Clock, Deadlock, Live };
    Kind kind;
    int process = 0;
    int location = 0;
    int variable = 0;
    RandomNetwork::Comparison comparison = RandomNetwork::Comparison::Equal;
    int constant = 0;
    RandomNetwork::ClockConstraint clock{};
};

// A disjunction of conjunctions of atoms, or its negation.
struct StateFormula {
    std::vector<std::vector<StateAtom>> disjuncts;
    bool negated = false;

    // Closed in the clocks: every clock atom is non-strict, is no "!=" and
    // appears positively (a negated clock atom is strict).
    bool closed() const;
};

// Answers reachability and liveness questions about a random network by
// exploring it state by state in steps of half a time unit, independently
// of the verifier. A state holds the locations, the variable values, every
// clock (in half units) capped at one above the largest constant of the
// model and its queries, and every clock difference clamped to the same
// magnitude: beyond it no constraint of the network or a query tells values
// apart.
//
// When the grid is exact:
// - Reachability: the network is closed (every constraint non-strict with
//   integer constants), so a discrete state, with any non-strict clock
//   condition on it, is reachable in dense time exactly when it is
//   reachable with integer delays: rounding every time point of a run down
//   or up at the same fractional threshold gives a run again, and keeps
//   every non-strict constraint that held.
// - With one clock, every region (a whole number, or the open interval
//   between two) holds a multiple of one half, and the half steps visit the
//   regions one after another: the explored graph is the region graph, and
//   it decides every state formula and every liveness question exactly.
// - Liveness with two clocks: E[] p holds when some run stays in p for
//   ever: a cycle of actions, time passing for ever, or a state where no
//   action is ever possible and no delay leaves p. For a closed p the
//   rounding above turns a dense cycle or an endless delay inside p into an
//   integer one: p holds at each rounded time point, and between two
//   consecutive ones because one disjunct held at times rounded to both ends
//   (the times where a disjunct holds form closed intervals). The third kind
//   does not survive rounding (a run can wait where the clocks differ by a
//   fraction that no action accepts), but without committed or urgent
//   locations and urgent channels such a run can also wait until an
//   invariant stops time, where one clock is a whole number. For a fixed
//   sequence of actions (and of the disjuncts that cover the times in
//   between), the times at which a run takes them form a polyhedron of
//   closed difference constraints with integer constants; being stuck where
//   it ends adds at most one open unit interval for the other clock, on one
//   difference of two times. Such a polyhedron, when not empty, has a point
//   whose times are multiples of one half: the grid reaches a state of the
//   same region, stuck alike.
// Every run of the grid is a dense run, so a witness the grid finds is
// always one.
class NetworkOracle {
  public:
    explicit NetworkOracle(const RandomNetwork& network);

    // Whether some reachable state meets every atom.
    bool reachable(const std::vector<StateAtom>& conjunction) const;
    // Whether some reachable state meets the formula.
    bool reachable(const StateFormula& formula) const;

    // Whether the exploration decides the deadlock atoms exactly, alone and
    // next to any other atom: with one clock every region holds a state of
    // the grid, and whether a valuation is deadlocked depends on its region
    // only.
    bool decidesDeadlock() const;
    // Whether a reachable state can take no action, now or after any delay.
    bool deadlockReachable() const;
    // A reachable state that waits: no action is possible now, one is after
    // a delay, and the clock (of a one-clock network) is at a whole value.
    // Gives its locations and the bound clock <= its value, for the `pick`-th
    // such state (counted round), or false when there is none. A search that
    // cut the state at that bound before it looked for deadlocks would take
    // the waiting for one.
    bool waitingState(std::size_t pick, std::vector<StateAtom>& atoms) const;

    // Whether the liveness answers below are exact for runs that stay in
    // `always` (and start where `start` holds), as argued above: one clock,
    // or closed formulas, no urgency, and two clocks (or no invariant).
    // Otherwise only a witness they find is sure.
    bool decidesLiveness(const StateFormula& always, const StateFormula& start = {}) const;
    // E[] always: some maximal run from the initial state stays in it.
    bool globally(const StateFormula& always) const;
    // Some reachable state meets `start` and begins a maximal run that stays
    // in `always`: a counter-example to start --> not always.
    bool globallyFromSome(const StateFormula& start, const StateFormula& always) const;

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
    // Atoms on deadlock included, which need the state's place in the graph.
    bool holdsAt(std::size_t index, const StateAtom& atom) const;
    bool holds(const State& state, const StateAtom& atom) const;
    // The atom all through the half step of delay after the state (the open
    // interval between the state and its delay successor).
    bool holdsDuringDelay(const State& state, const StateAtom& atom) const;
    bool holds(const State& state, const StateFormula& formula, bool duringDelay) const;
    bool invariantsHold(const State& state) const;
    bool committed(const State& state) const;
    bool timeMayPass(const State& state) const;
    bool allClocksCapped(const State& state) const;
    void reset(State& state, int clock) const;
    // The state half a time unit later, or false when time may not pass
    // there, an invariant forbids it, or nothing changes any more.
    bool delay(const State& state, State& later) const;
    // Every action successor, with the invariants of its locations holding.
    std::vector<State> actionSuccessors(const State& state) const;
    void fire(const State& state, const std::vector<std::pair<int, int>>& transition,
              std::vector<State>& successors) const;
    // Whether no action is possible from the state, now or after any delay
    // (its delay successors, in half units, until time stops or nothing
    // changes any more).
    bool deadlocked(std::size_t index) const;
    // Whether no action is ever possible from the state and no delay leaves
    // the formula.
    bool stuckInside(std::size_t index, const StateFormula& always) const;
    // By state: whether a maximal run from it stays in `always`.
    std::vector<char> staysForEver(const StateFormula& always) const;

    const RandomNetwork& network_;
    int cap_;
    std::size_t clockBase_;
    std::size_t differenceBase_;
    // The reachable states, the first one initial, with their action
    // successors and delay successor (-1 for none).
    std::vector<State> states_;
    std::unordered_map<State, std::size_t, StateHash> index_;
    std::vector<std::vector<std::size_t>> actions_;
    std::vector<long> delays_;
};
