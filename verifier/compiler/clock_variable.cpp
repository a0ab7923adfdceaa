/*
 * Assigns, names and prints a clock by its number; setValue rejects values out of range before it
 * looks at the clock or the state.
 */
#include "verifier/compiler/clock_variable.h"

#include <ostream>

#include "verifier/model/clock_constraint.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/public_state.h"

bool ClockVariable::setValue(PublicState* state, int32_t value) {
    if (value < 0 || value >= kClockConstantLimit) return false;
    if (clock == 0) return value == 0;
    // Clock 0 has already returned, so a state is needed only when a clock is really assigned.
    if (state == nullptr) stateMissing();
    state->assignClock(clock, value);
    return true;
}

std::string ClockVariable::getName() const {
    return ClockInfo::nameOf(static_cast<uint32_t>(clock));
}

void ClockVariable::print(std::ostream& out) const {
    out << getIndex() << ":clock:" << clock << ':' << getName();
}
