#pragma once

#include <cstdint>

#include "verifier/model/public_state.h"

// A state that answers with the discrete part of another state but keeps a
// zone of its own: guards evaluated on it restrict that zone and leave the
// wrapped state alone.
class ProxyState : public PublicState {
  public:
    // `zone` is a region (dimension word, then the matrix); neither it nor
    // the wrapped state is owned.
    ProxyState(PublicState& wrapped, int32_t* zone) : wrapped(wrapped), zone(zone) {}

    int32_t* getVariables() override { return wrapped.getVariables(); }
    int32_t* getMetaVariables() override { return wrapped.getMetaVariables(); }
    // On the own zone; true while it is not empty.
    bool constrain(const int32_t* triples, uint32_t count) override;
    void assignClock(int32_t clock, int32_t value) override;
    Location* getLocation(int32_t process) override { return wrapped.getLocation(process); }
    SymbolicState* getSymbolicState() override { return nullptr; }
    int32_t getTraceId() override { return wrapped.getTraceId(); }

  private:
    PublicState& wrapped;
    int32_t* zone;
};
