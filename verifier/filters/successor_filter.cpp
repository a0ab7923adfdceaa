/*
 * Fires the edges of one transition on the given state in place, without cloning it. setProperty
 * stores the hooks, cost bound, pruning function and error policy that put consults for each pair.
 * Evaluation errors arrive either as exceptions or as an assignment recorded in `refused`, which
 * dropRefused handles; in both cases the policy decides between dropping the successor and raising
 * the error.
 */
#include "verifier/filters/successor_filter.h"

#include "pipeline/property_keys.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/edge.h"
#include "verifier/model/location.h"
#include "verifier/model/process.h"

void SuccessorFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_MINCOST) {
        if (value == nullptr) return;
        costBound = *static_cast<const int32_t*>(value);
    } else if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
        beforeUpdate = system ? system->getBeforeUpdate() : ExpressionRef();
        afterUpdate = system ? system->getAfterUpdate() : ExpressionRef();
        // Reset before the scan, so a null system or one without committed locations leaves it
        // false.
        someCommitted = false;
        if (system) {
            for (uint32_t g = 0; g < system->locations.size(); ++g) {
                if (system->locations.at(g)->committed) someCommitted = true;
            }
        }
    } else if (key == pipeline::KEY_PRUNING) {
        pruningFunction = reinterpret_cast<SymbolicState::CostFunction>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_ERROR_POLICY) {
        errorPolicy = static_cast<EvaluationErrorPolicy*>(const_cast<void*>(value));
    } else if (key == pipeline::KEY_SPACEOPT && value != nullptr) {
        spaceOptimisation = *static_cast<const int32_t*>(value);
    }
}

bool SuccessorFilter::dropRefused(SymbolicState* state) {
    // Told, not raised: passing over it unwinds nothing. An error that is
    // not passed over is raised as the store would raise it, and put
    // releases the state (asking the policy again changes nothing).
    if (errorPolicy != nullptr && errorPolicy->passOver()) {
        SymbolicState::release(state);
        return false;
    }
    throw CannotEvaluateExpression(refused.message, refused.position);
}

bool SuccessorFilter::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    const ConstEdgeArray edges = item->second;
    Edge* const* const first = edges.begin();
    Edge* const* const last = edges.end();
    try {
        // All guards are checked before any location or variable changes, so each one reads the
        // source state's values, even when an earlier edge's update would alter them.
        for (Edge* const* edge = first; edge != last; ++edge) {
            if (!(*edge)->constrainGuard(*state)) {
                SymbolicState::release(state);
                return false;
            }
        }
        for (Edge* const* edge = first; edge != last; ++edge) {
            state->setLocation(static_cast<uint32_t>((*edge)->process->index), (*edge)->target);
        }
        if (beforeUpdate) beforeUpdate->evaluate(state);
        for (Edge* const* edge = first; edge != last; ++edge) {
            if (!(*edge)->applyUpdate(*state, refused)) [[unlikely]] return dropRefused(state);
        }
        if (afterUpdate) afterUpdate->evaluate(state);
        // Checked after the updates, so the cost includes them. A cost equal to the bound is
        // pruned too: with bound 10, cost 9 goes on and 10 is dropped.
        if (pruningFunction != nullptr && pruningFunction(state) >= costBound) {
            SymbolicState::release(state);
            return false;
        }
        if (spaceOptimisation == 0) {
            state->storeFlag = 1;
        } else if (spaceOptimisation == 1) {
            // Level 1 skips storing only committed states that enter no loop; other nonzero levels
            // drop the committed condition.
            state->storeFlag =
                someCommitted && state->isCommitted() && state->noLoopEntryTargets(edges) ? 0 : 1;
        } else {
            state->storeFlag = state->noLoopEntryTargets(edges) ? 0 : 1;
        }
    } catch (const CannotEvaluateExpression&) {
        // Released before the policy is asked, since the state is given up whether the error is
        // passed over or rethrown.
        SymbolicState::release(state);
        if (errorPolicy != nullptr && errorPolicy->passOver()) return false;
        throw;
    } catch (const CompileError&) {
        SymbolicState::release(state);
        if (errorPolicy != nullptr && errorPolicy->passOver()) return false;
        throw;
    } catch (...) {
        SymbolicState::release(state);
        throw;
    }
    // Outside the try, because the next filter owns the state from here and an exception from it
    // must not cause a second release.
    return next->put(item);
}
