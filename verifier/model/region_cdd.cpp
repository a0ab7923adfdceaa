/*
 * Builds a diagram from the region's matrix, leaving out the dimension word, and returns it in a
 * handle.
 */
#include "verifier/model/region_cdd.h"

#include "cdd/zone_conversion.h"
#include "verifier/model/region.h"

namespace region {

CDDHandle toCDD(const int32_t* region) {
    return CDDHandle(cdd_from_dbm(matrix(region), dimension(region)));
}

}  // namespace region
