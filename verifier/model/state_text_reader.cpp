/*
 * Rebuilds a symbolic state from lines in the order SymbolicState::print writes them: location
 * numbers, zone records, ordinary variables, then the meta variables that are not hidden. A lone
 * dot ends the locations, the zone and the variables. readStateText drives the sequence and fills
 * the state, while the StateTextInput supplies lines, parses integers and raises the errors. Since
 * fail never returns, the helpers need no failure result.
 */
#include "verifier/model/state_text_reader.h"

#include <cctype>
#include <limits>

#include "dbm/closure.h"
#include "dbm/properties.h"
#include "dbm/unconstrained.h"
#include "verifier/model/clock_constant_limit.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/process.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/model/variable_info.h"

namespace {

void expectEnd(StateTextInput& input, const char* message) {
    if (input.nextLine() != ".") input.fail(message);
}

// A negative index is a malformed record, while one past the last clock means that the text
// belongs to another system.
uint32_t readClockIndex(StateTextInput& input, const std::string& line, uint32_t clocks) {
    const int32_t index = input.toInteger(line);
    if (index < 0) input.fail("Bad constraint");
    if (static_cast<uint32_t>(index) >= clocks)
        input.fail("State inconsistent with current system");
    return static_cast<uint32_t>(index);
}

void readZone(StateTextInput& input, int32_t* zone) {
    const uint32_t n = region::dimension(zone);
    dbm_bound_t* m = region::matrix(zone);
    dbm_init_unconstrained(m, n);
    for (std::string line = input.nextLine(); line != "."; line = input.nextLine()) {
        const uint32_t i = readClockIndex(input, line, n);
        const uint32_t j = readClockIndex(input, input.nextLine(), n);
        // Undoes the inverted lowest bit of the text: 10 becomes 11, which is <= 5, and 11 becomes
        // 10, which is < 5.
        const dbm_bound_t bound = input.toInteger(input.nextLine()) ^ 1;
        const int32_t constant = dbm_bound_constant(bound);
        if (!clockConstantFits(constant, n)) {
            input.fail("Bad constraint");
        }
        // If a pair occurs twice, the later record replaces the earlier one; pairs without a
        // record keep the unconstrained entry.
        m[i * n + j] = bound;
        expectEnd(input, "No terminating . after constraint");
    }
    // Clocks are never negative and x - x is 0: an entry of the diagonal or
    // of row 0 looser than (<= 0) says nothing, and must not leave the
    // matrix malformed.
    for (uint32_t k = 0; k < n; ++k) {
        m[k * n + k] = dbm_bound_min(m[k * n + k], dbm_le_zero);
        m[k] = dbm_bound_min(m[k], dbm_le_zero);
    }
    // Records that are harmless one by one can contradict each other, which shows only after
    // closure.
    if (!dbm_close(m, n) || dbm_is_empty(m, n)) input.fail("Empty zone in state");
}

}  // namespace

SymbolicState* readStateText(System& system, StateTextInput& input) {
    SymbolicState* state = SymbolicState::allocate(system);
    try {
        // The block may be a recycled one with old contents, so each part of the state has to be
        // written here.
        state->traceId = -1;
        state->storeFlag = 0;
        for (uint32_t p = 0; p < system.processes.size(); ++p) {
            const Process& process = *system.processes[p];
            const int32_t number = input.toInteger(input.nextLine());
            if (number < 0) input.fail("Bad control state");
            if (static_cast<std::size_t>(number) >= process.locations.size()) {
                input.fail("State inconsistent with current system");
            }
            state->setLocation(p, process.locations[static_cast<std::size_t>(number)]);
        }
        expectEnd(input, "No terminating . after control state");

        readZone(input, state->zone);

        int32_t* values = state->getVariables();
        for (const VariableEntry& entry : VariableInfo::ordinary()) {
            values[entry.index] = input.toInteger(input.nextLine());
        }
        int32_t* metaValues = state->getMetaVariables();
        for (const VariableEntry& entry : VariableInfo::meta()) {
            // A hidden variable must not consume a line, or the values after it would shift by
            // one.
            metaValues[entry.index] =
                isHiddenName(entry.name) ? entry.initial : input.toInteger(input.nextLine());
        }
        expectEnd(input, "No terminating . after integer assignment");
        return state;
    } catch (...) {
        // Gives the half-filled block back and passes on whatever error the input raised, with its
        // type unchanged.
        SymbolicState::release(state);
        throw;
    }
}

std::string StreamStateTextInput::nextLine() {
    std::string line;
    // At the end of the stream the line stays empty, which toInteger refuses, so a truncated text
    // cannot keep readZone looping.
    std::getline(in, line);
    std::erase(line, '\r');
    return line;
}

int32_t StreamStateTextInput::toInteger(const std::string& line) {
    std::size_t k = 0;
    while (k < line.size() && std::isspace(static_cast<unsigned char>(line[k]))) ++k;
    bool negative = false;
    if (k < line.size() && (line[k] == '+' || line[k] == '-')) negative = line[k++] == '-';
    if (k == line.size() || !std::isdigit(static_cast<unsigned char>(line[k]))) {
        fail("Bad integer value");
    }
    int64_t value = 0;
    for (; k < line.size() && std::isdigit(static_cast<unsigned char>(line[k])); ++k) {
        value = value * 10 + (line[k] - '0');
        // Tested per digit, so the 64-bit value cannot overflow. The limit is 2147483648, one more
        // than the largest int32_t, to let -2147483648 through; without the minus sign the check
        // after the loop refuses it.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) fail("Bad integer value");
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) fail("Bad integer value");
    return static_cast<int32_t>(value);
}

void StreamStateTextInput::fail(const char* message) {
    throw StateTextError(message);
}
