#pragma once

#include <cstdint>

#include "model/expression.h"
#include "model/frame.h"
#include "model/location.h"

namespace QAMO {

/// An edge of a template.  Source and target are records of the same template and
/// are not owned.
struct edge_t {
    int32_t number = 0;  // 0, 1, 2, ... within its template
    bool control = false;
    location_t* source = nullptr;
    location_t* target = nullptr;
    frame_t select;  // null when the edge selects nothing
    expression_t guard;
    expression_t assignment;
    expression_t synchronisation;  // empty when none
};

}  // namespace QAMO
