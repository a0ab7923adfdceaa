#pragma once

// A setting of the search options as the option tests write it, one small
// number an option, and the checker options it stands for.

#include <string>

#include "server/checker_options.h"

namespace test_setting {

struct Setting {
    int order;           // 0 breadth first, 1 depth first, 2 random depth first
    int representation;  // 0 DBM, 1 compact, 2 under-, 3 over-approximation
    int reduction;       // 0 none, 1 conservative, 2 aggressive
    int trace;           // 0 none, 1 some, 2 shortest, 3 fastest
    int reuse;
    int normalisation;  // 0 automatic, 1 difference, 2 local, 3 lower/upper, 4 none
};

inline CheckerOptions optionsOf(const Setting& s) {
    CheckerOptions options;
    options.order = s.order;
    options.representation = s.representation;
    options.reduction = s.reduction;
    options.trace = s.trace;
    options.setReuse(s.reuse != 0);
    options.normalisationKind = s.normalisation;
    options.passedSize = 1 << 16;
    return options;
}

inline std::string describe(const Setting& s) {
    return "order " + std::to_string(s.order) + ", representation " +
           std::to_string(s.representation) + ", reduction " + std::to_string(s.reduction) +
           ", trace " + std::to_string(s.trace) + ", reuse " + std::to_string(s.reuse) +
           ", normalisation " + std::to_string(s.normalisation);
}

}  // namespace test_setting
