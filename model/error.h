#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "model/position_index.h"

namespace QAMO {

/// One error or warning of a model: the positions of the offending text together
/// with copies of the position records that covered them when it was recorded.
struct error_t {
    position_index_t::line_t startLine;
    position_index_t::line_t endLine;
    uint32_t start = 0;
    uint32_t end = 0;
    std::string message;
};

/// "message[ in path] at line L column C to line L column C" (columns from 0).
std::ostream& operator<<(std::ostream& out, const error_t& error);

}  // namespace QAMO
