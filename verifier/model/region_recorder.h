#ifndef TESSEL_VERIFIER_MODEL_REGION_RECORDER_H
#define TESSEL_VERIFIER_MODEL_REGION_RECORDER_H

// A state that records the clock constraints and clock assignments made on
// it instead of applying them; integer assignments change private copies of
// the wrapped state's variables. Neither the wrapped state nor any zone
// changes. The preimage of a transition is computed from the records.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "verifier/model/public_state.h"

struct ClockConstraintTriple {
    int32_t i;
    int32_t j;
    int32_t bound;
};

class RegionRecorder : public PublicState {
  public:
    explicit RegionRecorder(PublicState& state);

    int32_t* getVariables() override { return variables.get(); }
    int32_t* getMetaVariables() override { return metaVariables.get(); }
    // Records the triples in order; true.
    bool constrain(const int32_t* triples, uint32_t count) override;
    void assignClock(int32_t clock, int32_t value) override;
    Location* getLocation(int32_t process) override { return state.getLocation(process); }
    SymbolicState* getSymbolicState() override { return nullptr; }
    int32_t getTraceId() override { return state.getTraceId(); }

    const std::vector<ClockConstraintTriple>& getConstraints() const { return constraints; }
    // (clock, value) in the order assigned.
    const std::vector<std::pair<int32_t, int32_t>>& getAssignments() const { return assignments; }

  private:
    std::unique_ptr<int32_t[]> variables;
    std::unique_ptr<int32_t[]> metaVariables;
    std::vector<ClockConstraintTriple> constraints;
    std::vector<std::pair<int32_t, int32_t>> assignments;
    PublicState& state;
};

#endif
