/*
 * Walks type trees recursively to answer yes/no questions about declared types, plus a small
 * ranking of channels. Each walk handles the kinds it has a rule for and otherwise follows child 0
 * or gives up, so the default branch decides how prefixes and unlisted kinds are treated. The two
 * modifiability tests share one helper and differ only in whether answers for records are kept
 * between calls.
 */
#include "model/typechecker/type_predicates.h"

namespace QAMO {

bool typeHoldsValue(const type_t& type) {
    switch (type.getKind()) {
        case TYPE_CLOCK:
        case TYPE_INT:
        case TYPE_BOOL:
        case TYPE_SCALAR:
        case TYPE_COST:
            return true;
        case ARRAY:
            return typeHoldsValue(type[0]);
        case TYPE_STRUCT:
            for (uint32_t i = 0; i < type.size(); ++i) {
                if (!typeHoldsValue(type[i])) {
                    return false;
                }
            }
            return true;
        default:
            // A leaf of any other kind holds no value. A const int over a range passes through the
            // prefix and the range down to int, and answers true.
            return type.size() > 0 && typeHoldsValue(type[0]);
    }
}

bool typeIsConstant(const type_t& type) {
    switch (type.getKind()) {
        case CONSTANT:
            return true;
        case TYPE_STRUCT:
            for (uint32_t i = 0; i < type.size(); ++i) {
                if (!typeIsConstant(type[i])) {
                    return false;
                }
            }
            return true;
        default:
            return type.size() > 0 && typeIsConstant(type[0]);
    }
}

namespace {

// A null memo computes every record again.
bool modifiable(const type_t& type, std::map<type_t, bool>* records) {
    switch (type.getKind()) {
        case CONSTANT:
            return false;
        case TYPE_STRUCT: {
            if (records != nullptr) {
                if (auto known = records->find(type); known != records->end()) return known->second;
            }
            bool all = true;
            // Stops at the first field that is not modifiable, so records nested in later fields
            // get no entry in the memo yet.
            for (uint32_t i = 0; i < type.size() && all; ++i) all = modifiable(type[i], records);
            if (records != nullptr) records->emplace(type, all);
            return all;
        }
        default:
            // A leaf counts as modifiable, whereas typeIsConstant answers false for it.
            return type.size() == 0 || modifiable(type[0], records);
    }
}

}  // namespace

bool typeIsModifiable(const type_t& type) {
    return modifiable(type, nullptr);
}

bool ModifiableTypes::operator()(const type_t& type) {
    return modifiable(type, &records);
}

// Unlike the tests above, the default does not descend: a const prefix, a reference, an array or a
// clock makes the type unreturnable, also as a field of a record.
bool typeIsReturnable(const type_t& type) {
    switch (type.getKind()) {
        case TYPE_RANGE:
        case TYPE_LABEL:
            return type.size() > 0 && typeIsReturnable(type[0]);
        case TYPE_STRUCT:
            for (uint32_t i = 0; i < type.size(); ++i) {
                if (!typeIsReturnable(type[i])) {
                    return false;
                }
            }
            return true;
        case TYPE_INT:
        case TYPE_BOOL:
        case TYPE_SCALAR:
            return true;
        default:
            return false;
    }
}

int32_t channelClass(const type_t& type) {
    // Tested first, so a channel that is both urgent and broadcast gets 0.
    if (type.is(TYPE_URGENT)) {
        return 0;
    }
    if (type.is(TYPE_BROADCAST)) {
        return 1;
    }
    return 2;
}

bool equalRangeBounds(const type_t& a, const type_t& b) {
    auto [lowerA, upperA] = a.getRange();
    auto [lowerB, upperB] = b.getRange();
    return lowerA.equal(lowerB) && upperA.equal(upperB);
}

bool sameScalarSet(const type_t& a, const type_t& b) {
    auto transparent = [](kind_t kind) {
        return kind == TYPE_REF || kind == CONSTANT || kind == TYPE_META;
    };
    // Wrappers come off one side at a time, and again below every matched name, so they need not
    // sit at the same depth in both types.
    if (transparent(a.getKind()) && a.size() > 0) {
        return sameScalarSet(a[0], b);
    }
    if (transparent(b.getKind()) && b.size() > 0) {
        return sameScalarSet(a, b[0]);
    }
    kind_t kind = a.getKind();
    if (kind != b.getKind()) {
        return false;
    }
    switch (kind) {
        case TYPE_LABEL:
            return a.getLabel(0) == b.getLabel(0) && sameScalarSet(a[0], b[0]);
        case TYPE_SCALAR:
            return true;
        case TYPE_RANGE:
            return sameScalarSet(a[0], b[0]) && equalRangeBounds(a, b);
        default:
            // A range over int ends here, so equal bounds alone never make two types the same
            // scalar set.
            return false;
    }
}

}  // namespace QAMO
