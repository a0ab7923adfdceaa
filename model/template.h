#pragma once

#include <list>

#include "model/declarations.h"
#include "model/edge.h"
#include "model/instance.h"
#include "model/location.h"
#include "model/symbol.h"

namespace QAMO {

/// A template: an instance record (its parameters and symbol) and the template's
/// local declarations, whose frame begins with the parameters and also holds the
/// location names.
struct template_t : public instance_t, public declarations_t {
    symbol_t initial;  // null until the builder sets it
    std::list<location_t> locations;
    std::list<edge_t> edges;
};

}  // namespace QAMO
