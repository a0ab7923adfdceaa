#include "verifier/filters/query_filter.h"

#include <algorithm>

#include "pipeline/property_keys.h"
#include "verifier/model/region.h"

QueryFilter::~QueryFilter() {
    releaseParts();
}

void QueryFilter::setProperty(const char* key, const void* value) {
    if (key != pipeline::KEY_EXPRESSION) return;
    disjuncts.clear();
    auto* formula = static_cast<TCTLExpression*>(const_cast<void*>(value));
    if (formula == nullptr) return;
    Disjuncts normalForm;
    formula->collectDisjuncts(normalForm);
    for (Conjunction& conjunction : normalForm) {
        Conjunct conjunct;
        for (TCTLExpressionRef& atom : conjunction) {
            (atom->isConvex() ? conjunct.restrict : conjunct.split).push_back(std::move(atom));
        }
        disjuncts.push_back(std::move(conjunct));
    }
}

void QueryFilter::releaseParts() {
    for (SymbolicState* part : parts) SymbolicState::release(part);
    parts.clear();
}

void QueryFilter::pass(SymbolicState* state, const Conjunct& conjunct) {
    for (const TCTLExpressionRef& atom : conjunct.restrict) {
        if (!atom->evaluate(*state)) return;
    }
    if (conjunct.split.empty()) {
        next->put(state);
        return;
    }
    parts.push_back(SymbolicState::clone(state));
    for (const TCTLExpressionRef& atom : conjunct.split) atom->filter(parts);
    for (SymbolicState* part : parts) next->put(part);
    releaseParts();
}

bool QueryFilter::put(SymbolicState* state) {
    try {
        const std::size_t count = disjuncts.size();
        const uint32_t words = region::sizeInWords(region::dimension(state->zone));
        for (std::size_t k = 0; k < count; ++k) {
            if (k + 1 == count) {
                pass(state, disjuncts[k]);
                break;
            }
            savedZone.assign(state->zone, state->zone + words);
            pass(state, disjuncts[k]);
            std::copy(savedZone.begin(), savedZone.end(), state->zone);
        }
    } catch (...) {
        releaseParts();
        SymbolicState::release(state);
        throw;
    }
    SymbolicState::release(state);
    return true;
}
