#pragma once

#include <cstdint>
#include <vector>

#include "verifier/model/public_state.h"

// Finds which clocks an update resets without touching the state: the update
// runs on copies of the wrapped state's values, constraints are ignored, and
// every clock assignment only sets the clock's flag.
class ResetRecorder : public PublicState {
  public:
    // `flags` holds one byte per clock; `count` grows by one for every flag
    // newly set. Neither is owned.
    ResetRecorder(PublicState& wrapped, uint32_t variableCount, uint32_t metaCount, uint8_t* flags,
                  uint32_t clockCount, uint32_t* count);

    int32_t* getVariables() override { return variables.data(); }
    int32_t* getMetaVariables() override { return metaVariables.data(); }
    bool constrain(const int32_t*, uint32_t) override { return true; }
    void assignClock(int32_t clock, int32_t value) override;
    Location* getLocation(int32_t process) override { return wrapped.getLocation(process); }
    SymbolicState* getSymbolicState() override { return nullptr; }
    int32_t getTraceId() override { return wrapped.getTraceId(); }

  private:
    PublicState& wrapped;
    std::vector<int32_t> variables;
    std::vector<int32_t> metaVariables;
    uint8_t* flags;
    uint32_t clockCount;
    uint32_t* count;
};
