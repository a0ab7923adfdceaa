#pragma once

#include <cstdint>
#include <map>

#include "model/type.h"

namespace QAMO {

// Structural tests on declared types.  Each switches on a node's own kind and
// descends through the children itself; where a test names no rule for a kind it
// follows child 0 (prefixes, ranges, labels, references, array elements and
// function results alike).

/// Clock, int, bool, scalar or cost, and arrays and records of such: the values
/// that can be stored and copied.
bool typeHoldsValue(const type_t& type);

/// A const prefix on the path of first children, or a record of constant fields
/// (an empty record counts).  A type without children is not constant.
bool typeIsConstant(const type_t& type);

/// No part of the type is constant.  A record with some constant fields is
/// neither constant nor modifiable.
bool typeIsModifiable(const type_t& type);

/// typeIsModifiable with the answer for every record remembered: each
/// assignment to a field asks about the whole record, which would make a
/// model's check cost its fields times its assignments.
class ModifiableTypes {
  public:
    bool operator()(const type_t& type);

  private:
    std::map<type_t, bool> records;
};

/// int, bool or scalar (through ranges and names) or a record of such: what a
/// function with a result may return.  Void is not returnable.
bool typeIsReturnable(const type_t& type);

/// 0 for an urgent channel, 1 for a broadcast channel, 2 for a plain one.
int32_t channelClass(const type_t& type);

/// The first ranges along the two types have the same bounds as written (the
/// same expression structure, not merely the same values).
bool equalRangeBounds(const type_t& a, const type_t& b);

/// Two types denote the same scalar set: the same chain of names down to the same
/// range over a scalar, with const, meta and references looked through.
bool sameScalarSet(const type_t& a, const type_t& b);

}  // namespace QAMO
