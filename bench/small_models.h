#pragma once

// Small models of the kind a user checks again and again while writing one:
// a few hundred states each, so a whole session with them costs more in
// starting the server, loading and setting up than in searching. The
// benchmarks of whole sessions and the tests that count the set-up work
// load them the way a client sends them.

#include <string>

namespace small_models {

// Train gate: `trains` trains Train(0)..Train(n-1) cross one bridge. A
// train announces itself (appr), may be stopped while it approaches (stop)
// and is later sent on (go); the gate keeps a queue of the stopped trains
// and sends the oldest on once the bridge is clear (leave).
std::string trainGate(int trains);

// `processes` independent timed processes P(1)..P(n), each a cycle of three
// locations with its own clock, one of them bounded in time: the states are
// the interleavings of their zones.
std::string parallel(int processes);

// Dining philosophers: `philosophers` philosophers Phil(0)..Phil(n-1) and
// as many forks. A philosopher takes its left fork, then its right one or
// puts the left one back; it eats for one to two time units and rests at
// most one before it thinks again.
std::string diningPhilosophers(int philosophers);

}  // namespace small_models
