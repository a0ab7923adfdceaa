#ifndef TESSEL_VERIFIER_MODEL_RESET_INDICATOR_H
#define TESSEL_VERIFIER_MODEL_RESET_INDICATOR_H

// A state through which an update reports the values it assigns to clocks:
// integer assignments change private copies of the variables, clock
// assignments land in the caller's value array, and clock constraints are
// accepted and ignored.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "verifier/model/public_state.h"
#include "verifier/model/value_copy.h"
#include "verifier/model/variable_info.h"

template <typename T>
class ResetIndicator : public PublicState {
  public:
    ResetIndicator(PublicState& state, T* values, std::size_t count)
        : variables(copyValues(state.getVariables(), VariableInfo::ordinary().size())),
          metaVariables(copyValues(state.getMetaVariables(), VariableInfo::meta().size())),
          values(values),
          count(count),
          state(state) {}

    int32_t* getVariables() override { return variables.get(); }
    int32_t* getMetaVariables() override { return metaVariables.get(); }
    bool constrain(const int32_t*, uint32_t) override { return true; }
    void assignClock(int32_t clock, int32_t value) override {
        if (clock >= 0 && static_cast<std::size_t>(clock) < count)
            values[clock] = static_cast<T>(value);
    }
    Location* getLocation(int32_t process) override { return state.getLocation(process); }
    SymbolicState* getSymbolicState() override { return nullptr; }
    int32_t getTraceId() override { return state.getTraceId(); }

  private:
    std::unique_ptr<int32_t[]> variables;
    std::unique_ptr<int32_t[]> metaVariables;
    T* values;
    std::size_t count;
    PublicState& state;
};

#endif
