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
    };

    std::vector<Clock> clocks;
    std::vector<Variable> variables;
    std::vector<Channel> channels;
    std::vector<Process> processes;
    // The document declares every variable as int and writes each store so
    // that the compiler cannot tell which values it holds (v = v - v + ...):
    // the same network, whose bounds the compiler takes as any int.
    bool wideVariables = false;

    // The clock as a query names it: qualified by its process when local.
    std::string clockReference(int clock) const;
    bool hasDifferenceConstraint() const;
    std::string toXml() const;
};

// Without urgency the network has two clocks, no committed or urgent
// location and no urgent channel; otherwise the same draws decide the rest.
RandomNetwork generateRandomNetwork(std::uint32_t seed, bool withoutUrgency = false);

// The network with each difference guard x - y <= c turned, with even
// chance, into x - y <= v for a drawn variable, and wide variables: its
// difference guards then read bounds of many possible values, of which the
// runs meet few. False when no difference guard reads a variable.
bool boundDifferencesByVariables(RandomNetwork& network, std::uint32_t seed);

std::string comparisonText(RandomNetwork::Comparison comparison);
