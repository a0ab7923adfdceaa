#ifndef TESSEL_BENCH_MODEL_TABLES_H
#define TESSEL_BENCH_MODEL_TABLES_H

// The model's global tables of clocks, variables, meta-variables and
// channels emptied, as a benchmark leaves them before it builds a network by
// hand or compiles a model.

#include "verifier/model/channel_info.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/variable_info.h"

namespace bench {

inline void clear_model_tables() {
    ClockInfo::clear();
    VariableInfo::ordinary().clear();
    VariableInfo::meta().clear();
    ChannelInfo::clear();
}

}  // namespace bench

#endif
