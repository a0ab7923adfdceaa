#pragma once

#include <cstdint>

#include "model/expression.h"

namespace QAMO {

/// A channel priority: the expression naming the channel and its level.
struct chan_priority_t {
    expression_t channel;
    int32_t level = 0;
};

}  // namespace QAMO
