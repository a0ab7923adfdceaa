// The state text of the protocol, as SymbolicState::print writes it.

#include <memory>
#include <ostream>
#include <vector>

#include "dbm/free_clock.h"
#include "dbm/minimal_graph.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/location.h"
#include "verifier/model/region.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/variable_info.h"

namespace {

// One zone record: i, j, the bound with its lowest bit inverted (2c for
// "<= c", 2c + 1 for "< c"), and ".".
void writeRecord(std::ostream& out, uint32_t i, uint32_t j, dbm_bound_t bound) {
    out << i << '\n' << j << '\n' << (bound ^ 1) << "\n.\n";
}

bool isHiddenClock(uint32_t clock) {
    return tauClockIndex >= 0 && clock == static_cast<uint32_t>(tauClockIndex);
}

void writeFullZone(std::ostream& out, const int32_t* zone) {
    const uint32_t n = region::dimension(zone);
    const dbm_bound_t* m = region::matrix(zone);
    for (uint32_t i = 0; i < n; ++i) {
        if (isHiddenClock(i)) continue;
        for (uint32_t j = 0; j < n; ++j) {
            if (isHiddenClock(j)) continue;
            if (dbm_bound_is_finite(m[i * n + j])) writeRecord(out, i, j, m[i * n + j]);
        }
    }
}

// The constraints of a minimal constraint system, computed as if the hidden
// clock did not exist; its row and column are the only ones freeing changes,
// so the bounds written are the state's own.
void writeMinimalZone(std::ostream& out, const int32_t* zone) {
    const uint32_t n = region::dimension(zone);
    const dbm_bound_t* m = region::matrix(zone);
    std::unique_ptr<int32_t[], void (*)(int32_t*)> copy(region::copy(zone), region::destroy);
    if (tauClockIndex > 0 && static_cast<uint32_t>(tauClockIndex) < n) {
        dbm_free_clock(region::matrix(copy.get()), n, static_cast<uint32_t>(tauClockIndex));
    }
    std::vector<uint32_t> bits(dbm_bit_matrix_words(n));
    dbm_minimal_graph(region::matrix(copy.get()), n, bits.data());
    for (uint32_t i = 0; i < n; ++i) {
        if (isHiddenClock(i)) continue;
        for (uint32_t j = 0; j < n; ++j) {
            if (isHiddenClock(j)) continue;
            const uint32_t bit = i * n + j;
            if ((bits[bit / 32] >> (bit % 32)) & 1) writeRecord(out, i, j, m[i * n + j]);
        }
    }
}

}  // namespace

std::ostream& SymbolicState::print(std::ostream& out, bool minimal) const {
    for (uint32_t p = 0; p < processCount; ++p) out << locations()[p]->number << '\n';
    out << ".\n";
    if (minimal) {
        writeMinimalZone(out, zone);
    } else {
        writeFullZone(out, zone);
    }
    out << ".\n";
    for (const VariableEntry& entry : VariableInfo::ordinary()) {
        out << getVariables()[entry.index] << '\n';
    }
    for (const VariableEntry& entry : VariableInfo::meta()) {
        if (!isHiddenName(entry.name)) out << getMetaVariables()[entry.index] << '\n';
    }
    return out << ".\n";
}
