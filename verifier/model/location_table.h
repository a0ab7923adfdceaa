#ifndef TESSEL_VERIFIER_MODEL_LOCATION_TABLE_H
#define TESSEL_VERIFIER_MODEL_LOCATION_TABLE_H

// Every location of a network, by value, in room reserved once: the table
// never grows, so no location ever moves.

#include <cstdint>
#include <string>
#include <vector>

#include "verifier/model/location.h"

class LocationTable {
  public:
    static constexpr uint32_t kMaxLocations = 65535;

    // Room for exactly n locations; more than 65535 raises RuntimeError
    // "Cannot handle systems with more than 65535 locations".
    explicit LocationTable(uint32_t n);
    LocationTable(const LocationTable&) = delete;
    LocationTable& operator=(const LocationTable&) = delete;

    // The new location, or null (and no change) when the table is full.
    Location* add(int32_t processIndex, int32_t number, const std::string& name, bool committed,
                  bool urgent);
    Location* at(uint32_t globalIndex) { return &locations[globalIndex]; }
    const Location* at(uint32_t globalIndex) const { return &locations[globalIndex]; }
    uint32_t size() const { return static_cast<uint32_t>(locations.size()); }
    uint32_t capacity() const { return room; }

  private:
    std::vector<Location> locations;
    uint32_t room;
};

#endif
