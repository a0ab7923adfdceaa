#ifndef TESSEL_VERIFIER_COMPILER_LOCATION_VARIABLE_H
#define TESSEL_VERIFIER_COMPILER_LOCATION_VARIABLE_H

// A location of a process, as the model's "P.L" test: 1 while the process is
// in that location, else 0. It cannot be written.

#include "verifier/compiler/variable.h"
#include "verifier/model/public_state.h"

class Location;

class LocationVariable final : public Variable {
  public:
    // The location is not owned; it lives in its System's location table.
    LocationVariable(int32_t process, Location* location) : process(process), location(location) {}

    int32_t evaluate(PublicState* state) override {
        if (state == nullptr) stateMissing();
        return state->getLocation(process) == location ? 1 : 0;
    }
    std::string getName() const override;
    // index ":location:" flags ":" name, flags "urgent", "committed" or empty
    void print(std::ostream& out) const override;

    int32_t getProcess() const { return process; }
    Location* getLocation() const { return location; }

  private:
    int32_t process;
    Location* location;
};

#endif
