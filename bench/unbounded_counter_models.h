#pragma once

// Counters that the analysis of stored values cannot bound, compared with a
// clock that is never reset: a function's update, a receiver's update, a
// reflection, a value returned by a function, a loop inside a function, a
// select value handed to a function, a call on a receiving edge, and a
// counter compared in a query's own clock difference. Each is a model
// document with the counters declared as the caller says: by the values
// they take (the shape's narrow type), as plain int, or over a wide range.
// Declared wide, every value of the declared range would be a constant the
// clock is told apart up to; the clock bounds take the values the network's
// states hold instead.

#include <string>
#include <vector>

namespace unbounded_counter_models {

enum class Shape {
    // void step() { if (v < 7) v = v + 1; else v = 0; } in an update; z > v + 20
    // and z < v + 40 lead to and from B.
    SteppedInAFunction,
    // A broadcast receiver counts v up to 5 on its edge, guarded by v < 5.
    OnABroadcastReceiver,
    // v = 0 - v under v < 9 beside ++v under v < 6, z < w with w = v.
    Reflected,
    // A location's invariant bounds x - y by v, v moved by (v + 3) % 5 and a
    // guarded v - 1; the query compares y - x with v + 1.
    DifferenceInTheQuery,
    // v = next(v), with next returning the stepped value.
    ReturnedByAFunction,
    // The step taken twice by a loop inside a function.
    LoopInAFunction,
    // A select value of [0, 7] handed to a function that stores it.
    SelectHandedToAFunction,
    // A broadcast receiver's edge calls a function that counts v up to 5.
    CallOnAReceiver,
};

inline constexpr Shape kShapes[] = {
    Shape::SteppedInAFunction,      Shape::OnABroadcastReceiver, Shape::Reflected,
    Shape::DifferenceInTheQuery,    Shape::ReturnedByAFunction,  Shape::LoopInAFunction,
    Shape::SelectHandedToAFunction, Shape::CallOnAReceiver,
};

// The shape's counters declared as `type` ("int", "int[-100000,100000]" or
// narrowType(shape)).
std::string document(Shape shape, const std::string& type);
// The type that holds exactly the values the counters take.
std::string narrowType(Shape shape);
// One query of every kind: reachability, safety, deadlock, the two
// liveness kinds and leads-to.
std::vector<std::string> queries(Shape shape);
// A short name, for benchmark labels and failure messages.
const char* nameOf(Shape shape);

// Counters that searches of every kind meet: counters of scalarset members
// set in a function (symmetry reduction), a counter stepped in a function
// under a leads-to query, counters that decide which trace is the fastest,
// and a counter stored only in a function no edge calls under liveness
// queries.
enum class Session {
    // v[i] = 1000 in a function, x[i] >= v[i]; z and x[i] never reset.
    SymmetricSetInAFunction,
    // Two members, v[i] set to 1000, guards x[i] > v[i] - 3, x[i] <= v[i].
    SymmetricTwoMembers,
    // y and z never reset, v stepped by 54 in a function under v < 162.
    LeadsToThroughAFunction,
    // v = 257 emptied at once by a loop, then y >= v: time 0.
    FastestPastACounter,
    // G through x >= v with v = 1000 set in a function, or through x >= 500.
    FastestThroughTheCheaperBranch,
    // a = 400 compared with four clocks, stored only in a function no edge
    // calls.
    LivenessNeverStepped,
};

inline constexpr Session kSessions[] = {
    Session::SymmetricSetInAFunction,        Session::SymmetricTwoMembers,
    Session::LeadsToThroughAFunction,        Session::FastestPastACounter,
    Session::FastestThroughTheCheaperBranch, Session::LivenessNeverStepped,
};

struct SessionQuery {
    // The trace option it is asked under (3: the fastest trace).
    int trace;
    std::string query;
    // 'T' or 'F'.
    char verdict;
    // A clock never reset, whose lower bound in the trace's last state is
    // the fastest trace's time, and that time; -1 when not asked.
    int timeClock;
    int time;
};

// The session's counters declared as `type` (sessionNarrowType(session),
// "int" or a wide range).
std::string sessionDocument(Session session, const std::string& type);
std::string sessionNarrowType(Session session);
std::vector<SessionQuery> sessionQueries(Session session);
const char* nameOf(Session session);

}  // namespace unbounded_counter_models
