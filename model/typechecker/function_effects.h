#pragma once

#include <set>
#include <unordered_map>

#include "model/declarations.h"
#include "model/symbol.h"
#include "model/typechecker/compile_time_computable_values.h"

namespace QAMO {

/// What a call of a function does to the model, as far as the checks ask:
/// whether it may write a variable of the state, whether it reads one, and
/// whether it reads nothing but values fixed at compile time.  Each function
/// whose effects the checker has recorded is summarised once, from what its
/// body does and the summaries of the functions it calls, so a chain of n
/// calls costs n steps however often it is asked about.
class FunctionEffects {
  public:
    FunctionEffects(const std::set<symbol_t>& persistent, const CompileTimeComputableValues& values)
        : persistent(persistent), values(values) {}

    bool writesPersistent(const function_t& function) { return summary(function).writes; }
    bool readsPersistent(const function_t& function) { return summary(function).reads; }
    bool readsOnlyCompileTimeValues(const function_t& function) {
        return summary(function).onlyCompileTime;
    }

  private:
    struct Summary {
        bool writes = false;
        bool reads = false;
        bool onlyCompileTime = true;

        void join(const Summary& other) {
            writes = writes || other.writes;
            reads = reads || other.reads;
            onlyCompileTime = onlyCompileTime && other.onlyCompileTime;
        }
    };

    Summary summary(const function_t& function);
    // What the body itself does, its calls aside.
    Summary own(const function_t& function) const;

    const std::set<symbol_t>& persistent;
    const CompileTimeComputableValues& values;
    // Only functions whose effects are recorded: the others may still change.
    std::unordered_map<const function_t*, Summary> known;
};

}  // namespace QAMO
