#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "model/expression.h"
#include "model/frame.h"
#include "model/symbol.h"

namespace QAMO {

struct template_t;

/// A template, a declared instantiation or a process of the system line.
struct instance_t {
    symbol_t symbol;     // in the global frame; user data is this record
    frame_t parameters;  // own free parameters first, then those of what it instantiates
    std::map<symbol_t, expression_t> bindings;  // parameter -> argument
    int32_t argumentCount = 0;
    int32_t unboundCount = 0;
    template_t* templateRecord = nullptr;
    /// Symbols the sizes of arrays and scalar sets depend on (see the builders).
    std::set<symbol_t> scalarSizeSymbols;
};

}  // namespace QAMO
