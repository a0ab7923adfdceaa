/*
 * Keeps a stack of the ranges being unfolded and, beside it, what was collected for each index
 * value at each level. A new variable, clock or process is entered at every open scalarset level,
 * so a cell under two nested scalarset ranges is collected under both. Leaving a range moves its
 * collection into the lasting records, which getScalarset makes on first use. Levels and indices
 * are matched by position, so each open range needs its index pushed before an entity is added.
 */
#include "verifier/compiler/scalar_info.h"

#include <algorithm>

#include "verifier/compiler/compiler.h"
#include "verifier/compiler/evaluation_limits.h"
#include "verifier/model/bug.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/unsupported_model_error.h"

namespace {

// The type below its reference, constant and meta prefixes.
QAMO::type_t withoutPrefixes(QAMO::type_t type) {
    // Prefixes can be nested, so they are peeled one by one; the size test stops at a prefix with
    // nothing below it.
    while ((type.getKind() == QAMO::TYPE_REF || type.getKind() == QAMO::CONSTANT ||
            type.getKind() == QAMO::TYPE_META) &&
           type.size() > 0) {
        type = type[0];
    }
    return type;
}

void append(std::vector<int32_t>& to, const std::vector<int32_t>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

ScalarInfo::ScalarInfo(Compiler* owner) : compiler(owner) {}

void ScalarInfo::pushRange(const QAMO::type_t& type) {
    // getScalarset can throw, and does so before either stack has grown, so the two keep the same
    // depth.
    rangeStack.push_back(getScalarset(type));
    elementStack.emplace_back();
}

void ScalarInfo::pushIndex(int32_t value) {
    indexStack.push_back(value);
}

void ScalarInfo::popIndex() {
    indexStack.pop_back();
}

void ScalarInfo::popRange() {
    if (Scalarset* scalarset = rangeStack.back()) {
        for (const auto& [value, collected] : elementStack.back()) {
            if (value < 0 || value >= scalarset->size) {
                throw Bug("Scalarset element out of range");
            }
            ElementData& element = scalarset->elements[static_cast<size_t>(value)];
            // Appending keeps what earlier ranges over the same scalarset filed. Creation order
            // matters: the orbit code pairs the k-th entry of one element's list with the k-th
            // entry of another's.
            append(element.locations, collected.locations);
            append(element.variables, collected.variables);
            append(element.clocks, collected.clocks);
        }
    }
    rangeStack.pop_back();
    elementStack.pop_back();
}

ElementData* ScalarInfo::entry(size_t level) {
    // Only a scalarset range files what was collected under it; an ordinary
    // array dimension would drop it unread, so nothing is collected there.
    if (rangeStack[level] == nullptr) return nullptr;
    const int32_t value = indexStack.at(level);
    // An index value met again while the range is open finds its existing record and adds to it.
    auto [it, added] = elementStack[level].try_emplace(value);
    if (added) it->second.value = value;
    return &it->second;
}

void ScalarInfo::addVariable(const QAMO::type_t& type, int32_t index) {
    // This concerns the values the variable holds, not where it was declared, so it applies
    // outside any range too and may create the scalarset's record.
    if (Scalarset* own = getScalarset(type)) own->data.push_back(index);
    for (size_t level = 0; level < rangeStack.size(); ++level) {
        if (ElementData* element = entry(level)) element->variables.push_back(index);
    }
}

void ScalarInfo::addClock(int32_t index) {
    for (size_t level = 0; level < rangeStack.size(); ++level) {
        if (ElementData* element = entry(level)) element->clocks.push_back(index);
    }
}

void ScalarInfo::addLocation(int32_t processIndex) {
    for (size_t level = 0; level < rangeStack.size(); ++level) {
        if (ElementData* element = entry(level)) element->locations.push_back(processIndex);
    }
}

void ScalarInfo::addMeta(const QAMO::type_t& type) {
    if (type.is(QAMO::TYPE_SCALAR) || hasActiveScalarset()) {
        throw UnsupportedModelError("Meta variables are not supported under scalarsets",
                                    type.getPosition());
    }
}

Scalarset* ScalarInfo::getScalarset(const QAMO::type_t& type) {
    if (!type.is(QAMO::TYPE_SCALAR)) return nullptr;
    // Scalarsets are told apart by the name of their type, or, for one
    // written without a name, by the type itself.
    const QAMO::type_t bare = withoutPrefixes(type);
    const bool named = bare.getKind() == QAMO::TYPE_LABEL;
    if (named) {
        if (auto found = byName.find(bare.getLabel(0)); found != byName.end()) return found->second;
    } else if (auto found = byType.find(bare); found != byType.end()) {
        return found->second;
    }
    auto [lowerBound, upperBound] = type.getRange();
    const int32_t lower = compiler->evaluateConstant(lowerBound);
    const int32_t upper = compiler->evaluateConstant(upperBound);
    // Computed in 64 bits because the full 32-bit range has 2^32 elements. Bounds 0 and 3 give 4;
    // bounds 5 and 2 give -2, which becomes 0.
    const int64_t count = std::max<int64_t>(int64_t{upper} - lower + 1, 0);
    // The element table holds a record per element, so elements count
    // against the limit on declared values, all scalarsets together.
    if (static_cast<uint64_t>(count) + elementCount > kDeclarationSizeLimit) {
        throw Compiler::declarationTooLarge(type);
    }
    elementCount += static_cast<uint64_t>(count);
    // The maps and rangeStack keep pointers to this record, which relies on a list leaving its
    // items in place as it grows.
    Scalarset& added = scalarsets.emplace_back();
    added.type = type;
    added.size = static_cast<int32_t>(count);
    added.elements.resize(static_cast<size_t>(added.size));
    // Elements are numbered from 0 whatever the lower bound is, matching the range check in
    // popRange.
    for (int32_t i = 0; i < added.size; ++i) added.elements[static_cast<size_t>(i)].value = i;
    if (named) {
        byName.emplace(bare.getLabel(0), &added);
    } else {
        byType.emplace(bare, &added);
    }
    return &added;
}

bool ScalarInfo::hasActiveScalarset() const {
    for (const Scalarset* range : rangeStack) {
        if (range != nullptr) return true;
    }
    return false;
}
