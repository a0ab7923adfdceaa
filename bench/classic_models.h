#pragma once

// Classic timed-automata models as XML model documents, at any size: the
// whole-search benchmarks and the exploration-count tests load them the way
// a client sends them.

#include <string>

namespace classic_models {

// Fischer's mutual-exclusion protocol: `processes` processes P(1)..P(n) share
// the variable id; a process that wrote its id waits longer than k before it
// reads it back, so at most one is ever in its location cs.
std::string fischer(int processes, int k = 10);

// Two processes in their critical sections at once: unreachable, so its
// search visits every state.
std::string fischerMutexViolation();

// CSMA/CD: `stations` stations Station(1)..Station(n) send on one bus with a
// message time lambda and a propagation delay sigma. A station that begins
// while another's signal has not yet spread causes a collision, which the
// bus reports to every station at once (a broadcast: by then every station
// that transmits began less than 2 sigma ago); a station that senses the bus
// busy retries within 2 sigma.
std::string csmacd(int stations, int lambda = 808, int sigma = 26);

// An unreachable state of CSMA/CD (a station transmitting longer than the
// message time), so that its search visits every state.
std::string csmacdUnreachable();

}  // namespace classic_models
