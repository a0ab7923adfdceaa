/*
 * Cuts an incoming state into delayed pieces that stay inside a disjunction of clock and data
 * conditions, and hands each piece to the next filter. setProperty prepares the conjunctions; put
 * rules out those whose data atoms fail, then clones, restricts and delays the state once per
 * remaining conjunction. chain walks depth first from such a piece into further conjunctions,
 * building candidates with continuation and filtering them with isNew. The excluded marks and
 * reached zones belong to one incoming state, so put sets up the former and empties the latter.
 */
#include "verifier/filters/restricted_delay_filter.h"

#include "dbm/closure.h"
#include "dbm/relaxation.h"
#include "dbm/unconstrained.h"
#include "pipeline/property_keys.h"
#include "verifier/filters/time_may_pass.h"
#include "verifier/model/region.h"

void RestrictedDelayFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_EXPRESSION) {
        // Cleared before the null check, so a null formula leaves no conjunctions, and put then
        // releases each state without passing anything on.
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

// Evaluating a clock atom narrows the state's zone. On false the zone may be only partly narrowed,
// so callers discard the state.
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

namespace {

bool hasStrictUpperBound(const int32_t* zone) {
    const uint32_t n = region::dimension(zone);
    const dbm_bound_t* dbm = region::matrix(zone);
    for (uint32_t i = 1; i < n; ++i) {
        const dbm_bound_t bound = dbm[i * n];
        if (dbm_bound_is_finite(bound) && dbm_bound_is_strict(bound)) return true;
    }
    return false;
}

// The valuations that a delay inside the zone approaches from below: every
// upper bound non-strict, every lower bound strict. False when none.
bool toLimits(int32_t* zone) {
    const uint32_t n = region::dimension(zone);
    dbm_bound_t* dbm = region::matrix(zone);
    for (uint32_t i = 1; i < n; ++i) {
        // Setting the low bit makes a bound non-strict and clearing it makes it strict: x < 3 is
        // encoded as 6 and becomes 7, x <= 3; x >= 1 is -1 in row 0 and becomes -2, x > 1.
        if (dbm_bound_is_finite(dbm[i * n])) dbm[i * n] |= 1;
        dbm[i] &= ~1;
    }
    // The direct edits break the canonical form, so it is closed again. A point such as x == 3
    // turns into x <= 3 with x > 3, which is empty and gives false.
    return dbm_close(dbm, n);
}

}  // namespace

bool RestrictedDelayFilter::restrictToClosure(SymbolicState* state, const Conjunct& conjunct,
                                              const int32_t* zone) {
    dbm_bound_t* dbm = region::matrix(state->zone);
    const uint32_t n = region::dimension(state->zone);
    // The conjunction is built alone, from an unconstrained zone, so that relaxing loosens its
    // bounds and not those of `zone`. With x <= 3 and conjunction x > 3, the closure x >= 3 leaves
    // x == 3, where a direct restriction would be empty. `zone` must not be the state's own, which
    // is overwritten here.
    dbm_init_unconstrained(dbm, n);
    if (!restrict(state, conjunct)) return false;
    dbm_relax_all(dbm, n);
    return region::intersect(state->zone, zone);
}

SymbolicState* RestrictedDelayFilter::continuation(SymbolicState* from, uint32_t i, bool limits) {
    SymbolicState* continued = SymbolicState::clone(from);
    try {
        bool keep = limits ? toLimits(continued->zone)&& restrict(continued, disjuncts[i])
                           : restrictToClosure(continued, disjuncts[i], from->zone);
        if (keep) {
            continued->delay();
            // The start may lie only on the conjunction's boundary, so its strict bounds are
            // applied again: x == 3 delays to x >= 3 and is cut to x > 3.
            keep = continued->checkInvariants()&& restrict(continued, disjuncts[i]);
        }
        if (!keep) {
            SymbolicState::release(continued);
            return nullptr;
        }
        return continued;
    } catch (...) {
        SymbolicState::release(continued);
        throw;
    }
}

bool RestrictedDelayFilter::isNew(uint32_t i, const int32_t* zone) {
    for (const int32_t* earlier : reached[i]) {
        const uint32_t relation = region::relation(zone, earlier);
        if (relation == 2 || relation == 3) return false;
    }
    // Room is made before the copy exists, so a failing allocation cannot lose the copied zone.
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
    const uint32_t tries = 2 * static_cast<uint32_t>(disjuncts.size());
    steps.push_back({from, conjunct, 0, hasStrictUpperBound(from->zone)});
    try {
        while (steps.size() > first) {
            // A copy: the stack may grow, and move, while the step is worked on.
            const Step top = steps.back();
            // With its tries used up, the step is popped before its state is passed on, so the
            // handler below cannot release a state already handed over. The bottom step is left
            // for put to pass on.
            if (top.next == tries) {
                steps.pop_back();
                if (steps.size() == first) break;
                // Frees the conjunction for other chains that branch off lower in the stack.
                excluded[top.conjunct] = 0;
                pass(top.state, edges);
                continue;
            }
            // Advances the stored step, not the copy, so that work resumes at the following try
            // once a deeper step is finished. With two conjunctions, tries 0 and 1 aim at the
            // first and 2 and 3 at the second.
            ++steps.back().next;
            const uint32_t i = top.next / 2;
            const bool limits = top.next % 2 == 0;
            if (excluded[i] != 0 || (limits && !top.strictUpper)) continue;
            SymbolicState* continued = continuation(top.state, i, limits);
            if (continued == nullptr) continue;
            bool fresh;
            try {
                // Reserving while `continued` is still covered by the handler keeps the later
                // push_back from failing with the state unowned.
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
            // No conjunction occurs twice on one chain, which bounds the depth of the stack.
            excluded[i] = 1;
            steps.push_back({continued, i, 0, hasStrictUpperBound(continued->zone)});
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
        // Delay changes clocks only, so one evaluation of the data atoms holds for every
        // continuation of this state.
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
                        // Keeps the chain from returning to j, and is undone afterwards so that
                        // parts of later conjunctions may continue into it.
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
            // Outside the inner try, because the part now belongs to the next filter and must not
            // be released here.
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
