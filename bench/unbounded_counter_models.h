#pragma once

// Counters that the analysis of stored values cannot bound, compared with a
// clock that is never reset: a function's update, a receiver's update, a
// reflection, a value returned by a function, a loop inside a function, a
// select value handed to a function, a call on a receiving edge, and a
// counter compared in a query's own clock difference. Each is a model
// document with the counters declared as the caller says: by the values
// they take (the shape's narrow type), as plain int, or over a wide range.
// Declared wide, every value of the declared range would be a constant the
// clock is told apart up to; the searches take the values they meet instead.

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

}  // namespace unbounded_counter_models
