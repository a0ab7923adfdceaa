#ifndef TESSEL_CDD_REPLACE_H
#define TESSEL_CDD_REPLACE_H

// Renaming of boolean levels and clocks.

#include <cstdint>

#include "cdd/reference.h"

// levelMap has one word per level (for boolean levels, the new level),
// clockMap one word per clock (the new clock).
cdd_ref_t cdd_replace(cdd_ref_t cdd, const uint32_t* levelMap, const uint32_t* clockMap);

#endif
