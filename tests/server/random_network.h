#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small closed network of timed automata drawn from a seed, kept as plain
// data so a test can explore it on its own and also send it to the server as
// an XML model. Closed means every clock comparison is non-strict, so the
// discrete states reachable in dense time are those reachable with integer
// delays. The same seed always gives the same network.
struct RandomNetwork {
    // The largest constant (or variable value) the model compares a clock
    // with; queries go a little beyond it, where the verifier must not rely on
    // the model's constants alone.
    static constexpr int kMaxConstant = 3;
    static constexpr int kMaxQueryConstant = kMaxConstant + 2;

    struct Clock {
        std::string name;
        int owner;  // the declaring process, or -1 for a global clock
        int bound;  // the largest constant the model compares it with
    };

    struct Variable {
        std::string name;
        int max;  // the range is [0, max], max <= kMaxConstant
        int initial;
        // The declaring process (every member of a set has its own), or -1
        // for a global variable.
        int owner = -1;
    };

    struct Channel {
        std::string name;
        bool urgent;
        bool broadcast;
    };

    enum class Comparison { Less, Greater, Equal, Different };  // <=, >=, ==, !=

    // clock - other (or clock alone when other is -1) compared with a
    // constant, or a single clock compared with the value of a variable.
    struct ClockConstraint {
        int clock;
        int other;
        Comparison comparison;
        int constant;
        int variable = -1;
        // The constant written as `bound(constant)`.
        bool call = false;
    };

    struct DataConstraint {
        int variable;
        Comparison comparison;
        int constant;
    };

    // variable = (source + addend) % (max + 1), with the constant 0 as the
    // source when source is -1: the value always stays in range.
    struct Assignment {
        int variable;
        int source;
        int addend;
    };

    struct Location {
        std::string name;
        bool committed;
        bool urgent;
        std::vector<ClockConstraint> invariant;  // upper bounds only
    };

    struct Edge {
        int source;
        int target;
        std::vector<ClockConstraint> clockGuard;
        std::vector<DataConstraint> dataGuard;
        int channel;  // -1 for an internal step
        bool send;
        std::vector<int> resets;  // clocks set to 0, before the assignments
        std::vector<Assignment> assignments;
    };

    struct Process {
        std::string name;
        std::vector<Location> locations;  // the first is the initial one
        std::vector<Edge> edges;
        // More than one makes the process a set of that many alike members,
        // named name(0), name(1), ..., each with its own local clocks.
        int members = 1;
        // The members' parameter is a scalarset (name_id), so symmetry
        // reduction may permute them; a query names them only through a
        // quantifier over that type.
        bool scalarset = false;
    };

    std::vector<Clock> clocks;
    std::vector<Variable> variables;
    std::vector<Channel> channels;
    std::vector<Process> processes;
    // The document declares every variable as wideType and writes each
    // store so that the compiler cannot tell which values it holds
    // (v = v - v + ...): the same network, whose bounds the compiler takes
    // as any value of that type (of int, unless a test declares otherwise).
    bool wideVariables = false;
    std::string wideType = "int";

    // Priorities (none unless drawn by addRandomPriorities): the level of
    // each process, never falling along the process order, so the system
    // line reads "system P0 < P1, P2;" (empty for no process priorities);
    // and the channel priority declaration as groups of equal level, lowest
    // first, -1 standing for "default" (empty for none).
    std::vector<int> processLevels;
    std::vector<std::vector<int>> channelLevels;
    // Whether the model declares the function `bound`, which returns its
    // argument, for the constraints that call it.
    bool declaresBound = false;
    // Every store is a call of a function of the variable's own (set_v0,
    // declared where the variable is) that makes it.
    bool storesThroughFunctions = false;
    // A global clock `now` that nothing resets or compares: the lower bound
    // of its value in the last state of a trace is the trace's least time.
    bool timeClock = false;

    // The process (the member of a set) as a query names it.
    std::string processReference(int process, int member = 0) const;
    // The clock as a query names it: qualified by its process (the member
    // of a set) when local.
    std::string clockReference(int clock, int member = 0) const;
    bool hasDifferenceConstraint() const;
    std::string toXml() const;
};

// Without urgency the network has two clocks, no committed or urgent
// location and no urgent channel; otherwise the same draws decide the rest.
RandomNetwork generateRandomNetwork(std::uint32_t seed, bool withoutUrgency = false);

// Gives a network process priorities, channel priorities or both, from
// draws of their own (the network's other draws stay as they were). Guards
// more often test a clock from below, where they block edges of lower
// priority, and invariants are fewer; a process may become a set of two, and
// clock constants are sometimes written as calls.
void addRandomPriorities(RandomNetwork& network, std::uint32_t seed);

// The network with each difference guard x - y <= c turned, with even
// chance, into x - y <= v for a drawn variable, and wide variables: its
// difference guards then read bounds of many possible values, of which the
// runs meet few. False when no difference guard reads a variable.
bool boundDifferencesByVariables(RandomNetwork& network, std::uint32_t seed);

// Turns one process into a set of two or three members of a scalarset
// whose members each have a local clock and a local variable: edges store
// into the variable and compare the clock with it, guards from below and
// above, and some invariants bound the clock by it. The variables are wide,
// so the compiler takes the local's values for any of its type's.
void addSymmetricSet(RandomNetwork& network, std::uint32_t seed);

std::string comparisonText(RandomNetwork::Comparison comparison);
