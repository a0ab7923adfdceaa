/*
 * Looks an evaluated clock bound up in the set of values computed for it and, when it is absent,
 * prints its place, the value and the set to stderr and aborts. A count of live ClientStates
 * objects suspends the lookup.
 */
#include "verifier/model/bound_value_check.h"

#ifdef TESSEL_CHECK_BOUND_VALUES

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bound_values {

namespace {

// ClientStates held.
int clientStates = 0;

// Runs 1 to 3 and 7 to 7 give "1..3, 7".
std::string text(const ValueSet& values) {
    std::string out;
    for (const ValueSet::Run& run : values.runs()) {
        if (!out.empty()) out += ", ";
        out += std::to_string(run.first);
        if (run.last != run.first) out += ".." + std::to_string(run.last);
    }
    return out.empty() ? "none" : out;
}

}  // namespace

void check(int32_t value, const ValueSet& values, bool negated, QAMO::position_t position) {
    // The set holds values before negation, so a negated -5 is looked up as 5. Unsigned
    // subtraction keeps the smallest int32_t from overflowing; it maps to itself.
    const auto given = negated ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
    if (clientStates > 0 || values.contains(given)) return;
    const std::string place = position.isDefault()
                                  ? std::string("a clock bound without a text position")
                                  : "the clock bound evaluated at model text position " +
                                        std::to_string(position.start) + "-" +
                                        std::to_string(position.end);
    std::fprintf(stderr,
                 "Stored-value analysis missed a value: %s is %d, not one of its values (%s)\n",
                 place.c_str(), given, text(values).c_str());
    std::fflush(stderr);
    std::abort();
}

ClientStates::ClientStates() {
    // A count rather than a flag, so that nested holders keep checking off until the last one
    // goes.
    ++clientStates;
}

ClientStates::~ClientStates() {
    --clientStates;
}

}  // namespace bound_values

#endif
