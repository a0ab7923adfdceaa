/*
 * Supplies a location's name and its dump row, where urgent takes precedence if the location is
 * also committed.
 */
#include "verifier/compiler/location_variable.h"

#include <ostream>

#include "verifier/model/location.h"

std::string LocationVariable::getName() const {
    return location->name;
}

void LocationVariable::print(std::ostream& out) const {
    const char* flags = location->urgent ? "urgent" : location->committed ? "committed" : "";
    out << getIndex() << ":location:" << flags << ':' << location->name;
}
