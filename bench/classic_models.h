#pragma once

// Classic timed-automata models as XML model documents, at any size, and
// one whose search is mostly byte code: the whole-search benchmarks and the
// exploration-count tests load them the way a client sends them.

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

// FDDI, the token ring: `stations` stations Station(1)..Station(n), each
// with the clocks trt (time since the token last arrived), xA and xB, and a
// Ring that hands the token to each station in turn (TT[i] then RT[i]),
// taking no time to pass it on. A station that gets the token late
// (trt >= TTRT) sends only its synchronous frames (SA time units);
// otherwise it may then send asynchronous ones until TTRT + SA after the
// arrival before, which the clocks xA and xB measure in alternate rounds.
// TTRT = 50 n, SA = 20.
std::string fddi(int stations);

// Two stations sending asynchronous frames at once: unreachable, so its
// search visits every state.
std::string fddiTwoAsynchronous();

// Three periodic threads on one core: Thread(i) releases a job every
// periods[i] time units and counts it as pending (at most `queue` pending
// jobs; one more marks an overflow); a non-preemptive fixed-priority
// scheduler with an execution clock per thread runs the highest-priority
// pending job for wcets[i] time units as soon as the core is free.
std::string scheduling(const int (&periods)[3], const int (&wcets)[3], int queue);

// The scheduler idle while a job of the first thread is pending: no
// interleaving allows it, so its search visits every state.
std::string schedulingIdleWithWork();

// CorSSO, single sign-on with two authentication methods: `processes`
// processes P(1)..P(n), each with clocks x and y and variables a and p
// (int[0,3]), move alone between auth and access. From auth with p == 0 a
// method is picked (p = 1 or 2, a, x and y reset); with p > 0 and x > 2 one
// more authentication step (a < 2, then a + 1, x reset); access is reached
// within y < 10 after one step (p == 1) or two (p == 2); leaving it sets p
// to 0. x is only ever compared from below and y from above.
std::string corsso(int processes);

// Dining philosophers with a timeout: Philosopher(1)..Philosopher(n) and
// Fork(1)..Fork(n). Philosopher i takes its left fork (fork i - 1, fork n
// for the first) and within 3 time units either its right one (fork i),
// eats for 10 and puts the right fork down, then at once the left, or at 3
// gives the left fork back. A fork is taken and put down on the binary
// channels take[j] and release[j]. Lower and upper constants are equal:
// simulation covers no more than inclusion.
std::string diningPhilosophers(int philosophers);

// Processes P(1)..P(n) and a Lock: a process moves from A to B, and from B
// back to A after at least 1 time unit or, within less than 1, to C,
// acquiring the lock, which must have been free for at least 1; it leaves C
// after at least 1 (within 3) and releases the lock. Simulation covers no
// more than inclusion.
std::string parallelLock(int processes);

// A sorting belt whose every guard and update, and one invariant, call
// functions that loop over arrays of records, so that most of its search
// runs byte code. `cells` cells belt[0..cells-1] (the parcel a cell carries,
// -1 for none, and whether a sensor sees it), `parcels` parcels (parcel p
// of kind p % 3 + 1, its cell, the station holding it) and three stations,
// at a quarter, a half and three quarters of the belt, each taking one kind.
// The Loader puts the first waiting parcel on cell 0 every 2 to 3 time
// units when the first two cells are clear and fewer than three parcels
// ride; the Belt moves every parcel on by one cell every 4 time units, and
// one at the end drops off to wait for loading again; a Station whose
// sensor sees a parcel of its kind takes it (or lets it pass) and hands it
// back to the loader after 1 to kind + 1 time units. The belt always moves:
// A[] not deadlock holds, and its search visits every state.
std::string sortingBelt(int cells, int parcels);

}  // namespace classic_models
