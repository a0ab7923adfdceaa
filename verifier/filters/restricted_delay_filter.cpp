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

SymbolicState* RestrictedDelayFilter::continuation(SymbolicState* from, uint32_t conjunct,
                                                   uint32_t i) {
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
        }
        region::destroy(relaxed);
        relaxed = nullptr;
        if (!keep) {
            SymbolicState::release(continued);
            return nullptr;
        }
        return continued;
    } catch (...) {
        region::destroy(relaxed);
        SymbolicState::release(continued);
        throw;
    }
}

bool RestrictedDelayFilter::isNew(uint32_t i, const int32_t* zone) {
    for (const int32_t* earlier : reached[i]) {
        const uint32_t relation = region::relation(zone, earlier);
        if (relation == 2 || relation == 3) return false;
    }
    reached[i].reserve(reached[i].size() + 1);
    reached[i].push_back(region::copy(zone));
    return true;
}

void RestrictedDelayFilter::forgetReached() {
    for (std::vector<int32_t*>& zones : reached) {
        for (int32_t* zone : zones) region::destroy(zone);
        zones.clear();
    }
}

void RestrictedDelayFilter::chain(SymbolicState* from, uint32_t conjunct, ConstEdgeArray edges) {
    // The first step is the caller's; every later one owns its state.
    const std::size_t first = steps.size();
    steps.push_back({from, conjunct, 0});
    try {
        while (steps.size() > first) {
            Step& top = steps.back();
            if (top.next == disjuncts.size()) {
                const Step done = top;
                steps.pop_back();
                if (steps.size() == first) break;
                excluded[done.conjunct] = 0;
                pass(done.state, edges);
                continue;
            }
            const uint32_t i = top.next++;
            if (excluded[i] != 0) continue;
            SymbolicState* continued = continuation(top.state, top.conjunct, i);
            if (continued == nullptr) continue;
            bool fresh;
            try {
                steps.reserve(steps.size() + 1);
                fresh = isNew(i, continued->zone);
            } catch (...) {
                SymbolicState::release(continued);
                throw;
            }
            if (!fresh) {
                SymbolicState::release(continued);
                continue;
            }
            excluded[i] = 1;
            steps.push_back({continued, i, 0});
        }
    } catch (...) {
        for (std::size_t k = first + 1; k < steps.size(); ++k) {
            SymbolicState::release(steps[k].state);
        }
        steps.resize(first);
        throw;
    }
}

bool RestrictedDelayFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    const ConstEdgeArray edges = item->second;
    try {
        excluded.assign(disjuncts.size(), 0);
        reached.resize(disjuncts.size());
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
        forgetReached();
        SymbolicState::release(state);
        throw;
    }
    forgetReached();
    SymbolicState::release(state);
    return true;
}
