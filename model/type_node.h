#pragma once

// The layout of a type node, shared by the model library's own sources only.

#include <cstdint>
#include <memory>
#include <string>

#include "model/expression.h"
#include "model/type.h"

namespace QAMO {

struct type_t::child_t
{
    std::string label;
    type_t child;
};

struct type_t::node_t
{
    int32_t count = 1;
    kind_t kind = TYPE_UNKNOWN;
    position_t position;
    expression_t expr;  // only the bound holders under a range carry one
    uint32_t size = 0;
    uint64_t serial = 0;
    std::unique_ptr<child_t[]> children;
};

}  // namespace QAMO
