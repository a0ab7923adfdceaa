#pragma once

// The layout of a symbol node, shared by the model library's own sources only.

#include <cstdint>
#include <string>

#include "model/frame.h"
#include "model/symbol.h"

namespace QAMO {

struct symbol_t::node_t {
    int32_t count = 1;
    uint64_t serial = 0;
    frame_t::node_t* frame = nullptr;  // the creating frame; cleared when it goes
    type_t type;
    void* user = nullptr;
    std::string name;
};

}  // namespace QAMO
