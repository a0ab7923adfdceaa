#include "verifier/filters/restricted_delay_filter.h"

#include "pipeline/property_keys.h"
#include "verifier/filters/time_may_pass.h"
#include "verifier/model/region.h"

void RestrictedDelayFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_EXPRESSION) {
        disjuncts.clear();
        auto* formula = static_cast<TCTLExpression*>(const_cast<void*>(value));
        if (formula == nullptr) return;
        Disjuncts normalForm;
        formula->collectDisjuncts(normalForm);
        for (Conjunction& conjunction : normalForm) {
            Conjunct conjunct;
            for (TCTLExpressionRef& atom : conjunction) {
                (atom->isDataOnly() ? conjunct.data : conjunct.clocks).push_back(std::move(atom));
            }
            disjuncts.push_back(std::move(conjunct));
        }
    }
}

bool RestrictedDelayFilter::restrict(SymbolicState* state, const Conjunct& conjunct) {
    for (const TCTLExpressionRef& atom : conjunct.clocks) {
        if (!atom->evaluate(*state)) return false;
    }
    return !region::isEmpty(state->zone);
}

void RestrictedDelayFilter::pass(SymbolicState* state, ConstEdgeArray edges) {
    SuccessorPair item(state, edges);
    next->put(&item);
}

void RestrictedDelayFilter::chain(SymbolicState* from, uint32_t conjunct, ConstEdgeArray edges) {
    for (uint32_t i = 0; i < disjuncts.size(); ++i) {
        if (excluded[i] != 0) continue;
        int32_t* relaxed = region::relaxedCopy(from->zone);
        SymbolicState* continued = nullptr;
        try {
            continued = SymbolicState::clone(from);
            region::assign(continued->zone, relaxed);
            bool keep = restrict(continued, disjuncts[i]);
            if (keep) {
                region::assign(continued->zone, relaxed);
                if (!restrict(continued, disjuncts[conjunct])) {
                    region::assign(continued->zone, relaxed);
                    restrict(continued, disjuncts[i]);
                }
                continued->delay();
                keep = continued->checkInvariants()&& restrict(continued, disjuncts[i]);
                if (keep) {
                    excluded[i] = 1;
                    chain(continued, i, edges);
                    excluded[i] = 0;
                }
            }
            region::destroy(relaxed);
            relaxed = nullptr;
            if (!keep) {
                SymbolicState::release(continued);
                continue;
            }
        } catch (...) {
            region::destroy(relaxed);
            SymbolicState::release(continued);
            throw;
        }
        pass(continued, edges);
    }
}

bool RestrictedDelayFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    const ConstEdgeArray edges = item->second;
    try {
        excluded.assign(disjuncts.size(), 0);
        for (uint32_t j = 0; j < disjuncts.size(); ++j) {
            for (const TCTLExpressionRef& atom : disjuncts[j].data) {
                if (!atom->evaluate(*state)) {
                    excluded[j] = 1;
                    break;
                }
            }
        }
        for (uint32_t j = 0; j < disjuncts.size(); ++j) {
            if (excluded[j] != 0) continue;
            SymbolicState* part = SymbolicState::clone(state);
            try {
                bool keep = restrict(part, disjuncts[j]);
                if (keep && timeMayPass(*part)) {
                    part->delay();
                    keep = part->checkInvariants()&& restrict(part, disjuncts[j]);
                    if (keep) {
                        excluded[j] = 1;
                        chain(part, j, edges);
                        excluded[j] = 0;
                    }
                } else if (keep) {
                    keep = part->checkInvariants();
                }
                if (!keep) {
                    SymbolicState::release(part);
                    continue;
                }
            } catch (...) {
                SymbolicState::release(part);
                throw;
            }
            pass(part, edges);
        }
    } catch (...) {
        SymbolicState::release(state);
        throw;
    }
    SymbolicState::release(state);
    return true;
}
