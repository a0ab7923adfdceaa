/*
 * Splits a query formula into conjunctions when the property is set, then tests each incoming
 * state against them in turn and sends on what satisfies each. put saves the whole zone, pass
 * narrows it by the convex atoms and intersects the result with the diagrams from partOf. Those
 * diagrams are cached for one state only, so put ends in forgetState on both its normal and its
 * exception path.
 */
#include "verifier/filters/query_filter.h"

#include <algorithm>
#include <unordered_map>

#include "cdd/apply.h"
#include "cdd/reduce.h"
#include "pipeline/property_keys.h"
#include "verifier/filters/diagram_formula.h"
#include "verifier/model/bug.h"
#include "verifier/model/region.h"
#include "verifier/model/region_cdd.h"

QueryFilter::~QueryFilter() {
    forgetState();
}

void QueryFilter::setProperty(const char* key, const void* value) {
    // Keys are compared by address, so an equal string stored elsewhere is ignored.
    if (key != pipeline::KEY_EXPRESSION) return;
    disjuncts.clear();
    diagramAtoms.clear();
    auto* formula = static_cast<TCTLExpression*>(const_cast<void*>(value));
    // A null formula leaves no disjuncts, so put then passes nothing on and just releases each
    // state.
    if (formula == nullptr) return;
    Disjuncts normalForm;
    formula->collectDisjuncts(normalForm);
    // The same atom stands in many conjunctions of a large normal form.
    std::unordered_map<const DiagramFormula*, uint32_t> numbers;
    for (Conjunction& conjunction : normalForm) {
        Conjunct conjunct;
        for (TCTLExpressionRef& atom : conjunction) {
            if (atom->isConvex()) {
                conjunct.restrict.push_back(std::move(atom));
                continue;
            }
            auto* diagram = dynamic_cast<DiagramFormula*>(atom.get());
            if (diagram == nullptr) throw Bug("A query atom that is neither convex nor a diagram");
            // Atoms are matched by object, not by meaning. For (a && d) || (b && d) with one
            // shared d, d gets index 0 and both conjuncts hold {0}, so its part is computed once
            // per state.
            const auto [known, added] =
                numbers.emplace(diagram, static_cast<uint32_t>(diagramAtoms.size()));
            if (added) diagramAtoms.push_back({std::move(atom), diagram, CDDHandle(), false});
            conjunct.diagrams.push_back(known->second);
        }
        disjuncts.push_back(std::move(conjunct));
    }
}

void QueryFilter::releaseParts() {
    for (SymbolicState* part : parts) SymbolicState::release(part);
    parts.clear();
}

void QueryFilter::forgetState() {
    releaseParts();
    for (DiagramAtom& atom : diagramAtoms) {
        atom.part = CDDHandle();
        atom.known = false;
    }
}

const CDDHandle& QueryFilter::partOf(uint32_t atom, SymbolicState* state) {
    DiagramAtom& diagram = diagramAtoms[atom];
    if (!diagram.known) {
        diagram.part = diagram.formula->satisfyingPart(state);
        diagram.known = true;
    }
    return diagram.part;
}

void QueryFilter::pass(SymbolicState* state, const Conjunct& conjunct) {
    for (const TCTLExpressionRef& atom : conjunct.restrict) {
        if (!atom->evaluate(*state)) return;
    }
    if (conjunct.diagrams.empty()) {
        next->put(state);
        return;
    }
    // Without convex atoms the zone is whole and the first part is all.
    CDDHandle part(cdd_true);
    if (!conjunct.restrict.empty()) {
        part = region::toCDD(state->zone);
        // partOf needs the whole zone, and its cached result also serves later conjunctions, so
        // the restriction now lives only in part.
        std::copy(wholeZone.begin(), wholeZone.end(), state->zone);
    }
    for (const uint32_t atom : conjunct.diagrams) {
        const CDDHandle& atomPart = partOf(atom, state);
        part = part.get() == cdd_true ? atomPart
                                      : CDDHandle(cdd_reduce(cdd_apply(part, atomPart, cdd_op_and)));
        if (part.get() == cdd_false) return;
    }
    appendZones(state, part, parts);
    // If next throws here, the parts stay listed and put's handler releases them through
    // forgetState.
    for (SymbolicState* zonePart : parts) next->put(zonePart);
    releaseParts();
}

bool QueryFilter::put(SymbolicState* state) {
    try {
        const std::size_t count = disjuncts.size();
        // A single conjunction of convex atoms can narrow the zone in place, so it needs no saved
        // copy.
        if (count > 1 || !diagramAtoms.empty()) {
            const uint32_t words = region::sizeInWords(region::dimension(state->zone));
            wholeZone.assign(state->zone, state->zone + words);
        }
        for (std::size_t k = 0; k < count; ++k) {
            // The previous conjunction may have left the zone narrowed, even when it failed.
            if (k > 0) std::copy(wholeZone.begin(), wholeZone.end(), state->zone);
            pass(state, disjuncts[k]);
        }
    } catch (...) {
        forgetState();
        SymbolicState::release(state);
        throw;
    }
    forgetState();
    SymbolicState::release(state);
    return true;
}
