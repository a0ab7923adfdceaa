/*
 * Fills the table in order, each new location taking its position in the vector as global index.
 */
#include "verifier/model/location_table.h"

#include "verifier/model/runtime_error.h"

LocationTable::LocationTable(uint32_t n) : room(n) {
    if (n > kMaxLocations)
        throw RuntimeError("Cannot handle systems with more than 65535 locations");
    locations.reserve(n);
}

Location* LocationTable::add(int32_t processIndex, int32_t number, const std::string& name,
                             bool committed, bool urgent) {
    // Going past the reserved room could reallocate the vector and leave earlier pointers
    // dangling.
    if (locations.size() >= room) return nullptr;
    return &locations.emplace_back(static_cast<int32_t>(locations.size()), processIndex, number,
                                   name, committed, urgent);
}
