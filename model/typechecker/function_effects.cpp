#include "model/typechecker/function_effects.h"

#include <unordered_set>
#include <vector>

namespace QAMO {

FunctionEffects::Summary FunctionEffects::own(const function_t& function) const {
    Summary summary;
    for (const symbol_t& symbol : function.changes) {
        if (persistent.count(symbol) != 0) {
            summary.writes = true;
            break;
        }
    }
    for (const symbol_t& symbol : function.dependencies) {
        if (persistent.count(symbol) != 0) {
            summary.reads = true;
        }
        if (!symbol.getType().is(TYPE_FUNCTION) && !values.contains(symbol)) {
            summary.onlyCompileTime = false;
        }
    }
    return summary;
}

FunctionEffects::Summary FunctionEffects::summary(const function_t& function) {
    if (auto found = known.find(&function); found != known.end()) {
        return found->second;
    }
    // Depth first by a loop, each function's summary joined into its caller's
    // once all its own calls are. Calls go to functions declared before, so
    // the path never meets itself; should it, the repeated call adds nothing.
    struct Open {
        const function_t* function;
        size_t next;
        Summary summary;
    };
    std::vector<Open> path{{&function, 0, own(function)}};
    std::unordered_set<const function_t*> onPath{&function};
    for (;;) {
        Open& top = path.back();
        if (top.next < top.function->calls.size()) {
            const function_t* called = top.function->calls[top.next++];
            if (auto found = known.find(called); found != known.end()) {
                top.summary.join(found->second);
            } else if (onPath.insert(called).second) {
                path.push_back({called, 0, own(*called)});
            }
            continue;
        }
        const Open done = top;
        path.pop_back();
        onPath.erase(done.function);
        if (done.function->effectsRecorded) {
            known.emplace(done.function, done.summary);
        }
        if (path.empty()) {
            return done.summary;
        }
        path.back().summary.join(done.summary);
    }
}

}  // namespace QAMO
