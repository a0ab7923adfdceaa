/*
 * Copies the wrapped state's variables once, at construction, and then only appends to its record
 * lists; the wrapped state is held by reference and must outlive the recorder.
 */
#include "verifier/model/region_recorder.h"

#include "verifier/model/value_copy.h"
#include "verifier/model/variable_info.h"

// In these initialisers state names the parameter, so the copies do not depend on the reference
// member, which is bound last.
RegionRecorder::RegionRecorder(PublicState& state)
    : variables(copyValues(state.getVariables(), VariableInfo::ordinary().size())),
      metaVariables(copyValues(state.getMetaVariables(), VariableInfo::meta().size())),
      state(state) {}

bool RegionRecorder::constrain(const int32_t* triples, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
        constraints.push_back({triples[3 * k], triples[3 * k + 1], triples[3 * k + 2]});
    }
    return true;
}

void RegionRecorder::assignClock(int32_t clock, int32_t value) {
    assignments.emplace_back(clock, value);
}
