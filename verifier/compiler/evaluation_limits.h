#ifndef TESSEL_VERIFIER_COMPILER_EVALUATION_LIMITS_H
#define TESSEL_VERIFIER_COMPILER_EVALUATION_LIMITS_H

// Fixed limits on the work and memory one model or query may ask for, so
// that any client input is answered: a loop that never ends, an unrolling
// over a billion values or an array of a billion elements becomes an error
// at its place in the model (the query's "E" answer when a query asks for
// it), with the limit named in the message. Each is far beyond what a
// model that can be explored needs. The nesting of types is bounded where
// a model is read (model/type_limits.h).

#include <cstdint>

// Loop iterations (backward jumps) and function calls of one run of byte
// code: one guard, update, initialiser or constant. A loop over an array of
// a million elements takes a million.
inline constexpr uint64_t kEvaluationStepLimit = 10'000'000;

// Copies made by unrolling at compile time (quantifier bodies, select
// edges, members of process sets, priority ranges), over one compilation
// of a model or a query. Selects over 100,001 values take 100,001. A copy
// of a small quantifier body costs about 150 bytes of byte code and
// bookkeeping and a few microseconds to build, and a query is compiled
// twice: a million copies take about three seconds and 150 MB.
inline constexpr uint64_t kUnrollingLimit = 1'000'000;

// Words of one declared value (an array of arrays of records counts every
// element), and slots of all values a compilation declares: the integer
// variables, clocks, channels and constants a state and its tables hold.
// An array of a million integers takes a million. The elements of all
// scalarsets of a model count against it as well, one each.
inline constexpr uint64_t kDeclarationSizeLimit = 4'194'304;

// Connectives and clock comparisons of one state formula (query, invariant
// or clock guard). Formulas are evaluated, negated and split by recursion
// over their connectives, so their size is bounded; comparisons of
// integers alone count once, however long.
inline constexpr uint32_t kFormulaSizeLimit = 2'000;

// Atoms of a query's disjunctive normal form, summed over its conjunctions.
// The searches split states by that form, and a conjunction of n
// disjunctions has 2^n conjunctions: 16 conjoined two-way disjunctions fit.
inline constexpr uint64_t kNormalFormLimit = 1'048'576;

#endif
