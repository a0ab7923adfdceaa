#include "model/declarations.h"

#include <unordered_set>

#include "model/statement.h"

namespace QAMO {

function_t::~function_t() {
    delete body;
}

void function_t::visitReachable(const std::function<void(const function_t&)>& visit) const {
    // By a loop: chains of calls can be as long as the text.
    std::unordered_set<const function_t*> seen{this};
    std::vector<const function_t*> pending{this};
    while (!pending.empty()) {
        const function_t* function = pending.back();
        pending.pop_back();
        visit(*function);
        for (const function_t* called : function->calls) {
            if (seen.insert(called).second) pending.push_back(called);
        }
    }
}

void function_t::collectChanges(std::set<symbol_t>& symbols) const {
    visitReachable([&symbols](const function_t& function) {
        symbols.insert(function.changes.begin(), function.changes.end());
    });
}

void function_t::collectDependencies(std::set<symbol_t>& symbols) const {
    // A call names the functions it calls, not the ones they call in turn.
    symbols.insert(dependencies.begin(), dependencies.end());
    visitReachable([this, &symbols](const function_t& function) {
        if (&function == this) return;
        for (const symbol_t& symbol : function.dependencies) {
            if (!symbol.getType().is(TYPE_FUNCTION)) symbols.insert(symbol);
        }
    });
}

}  // namespace QAMO
