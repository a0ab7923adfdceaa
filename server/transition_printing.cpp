/*
 * Prints states and transitions as text records while successors are computed. SourceFilter
 * publishes its state as the source and pushes a clone on; PrintTransitionSink reads that source
 * back, so it has to run inside that same put, before the pointer is cleared.
 */
#include "server/transition_printing.h"

#include "verifier/model/bug.h"
#include "verifier/model/edge.h"

void writeState(std::ostream& out, const SymbolicState& state, int32_t zoneFormat) {
    if (zoneFormat != 0 && zoneFormat != 1) throw Bug("Invalid zone format");
    state.print(out, zoneFormat == 1);
}

void writeTransition(std::ostream& out, ConstEdgeArray edges) {
    out << edges.size() - 1 << '\n';
    for (const Edge* edge : edges) edge->printIds(out);
    out << ".\n";
}

bool SourceFilter::put(SuccessorPair* pair) {
    SymbolicState* state = pair->first;
    try {
        for (Edge* edge : pair->second) {
            // Each guard narrows the state in place, so the clone made below already satisfies
            // them all.
            if (!edge->constrainGuard(*state)) {
                SymbolicState::release(state);
                return false;
            }
        }
        source = state;
        // The clone is given away downstream; the original stays owned here, for printing and the
        // final release.
        SuccessorPair successor(SymbolicState::clone(state), pair->second);
        const bool taken = next->put(&successor);
        source = nullptr;
        if (!taken) {
            out << "2\n";
            writeState(out, *state, zoneFormat);
            writeTransition(out, pair->second);
        }
        SymbolicState::release(state);
        return taken;
    } catch (...) {
        // Cleared before the release so that getSource does not return a freed state.
        source = nullptr;
        SymbolicState::release(state);
        throw;
    }
}

bool PrintTransitionSink::put(SuccessorPair* pair) {
    try {
        out << "0\n";
        writeState(out, *source.getSource(), zoneFormat);
        writeTransition(out, pair->second);
        writeState(out, *pair->first, zoneFormat);
    } catch (...) {
        SymbolicState::release(pair->first);
        throw;
    }
    SymbolicState::release(pair->first);
    return true;
}
