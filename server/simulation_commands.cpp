/*
 * Answers the simulator's requests for the initial state and for what can follow a given state. A
 * client's state is read once, then a clone of it runs through a chain of filters that prints
 * transitions, and another clone is cut down to its deadlocked parts. Answers are gathered in a
 * string stream and sent at the end, so a command that throws on the way leaves no half answer
 * behind its "ok".
 */
#include "server/simulation_commands.h"

#include <sstream>
#include <stdexcept>

#include "pipeline/connectable_collection.h"
#include "pipeline/property_keys.h"
#include "server/answer_format.h"
#include "server/client_state_input.h"
#include "server/held_state.h"
#include "server/server_state.h"
#include "server/transition_printing.h"
#include "verifier/filters/cdd_deadlock_expr.h"
#include "verifier/filters/delay_filter.h"
#include "verifier/filters/lazy_copy_filter.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/filters/successor_filter.h"
#include "verifier/filters/time_may_pass.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/model/bound_value_check.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/state_list.h"
#include "verifier/model/system.h"

namespace {

// Gives every state of the list back however the command ends.
struct HeldStates {
    StateList states;
    ~HeldStates() {
        for (SymbolicState* state : states) SymbolicState::release(state);
    }
};

// Runs one state through a chain built for this call. The order matters: connect the stages, give
// them the system, initialise them, and only then put the state in and finish.
void writeSuccessors(System& system, SymbolicState& state, std::ostream& out, int32_t zoneFormat) {
    pipeline::ConnectableCollection stages;
    TransitionFilter* transitions = TransitionFilter::create();
    stages.add(transitions);
    pipeline::AbstractFilter<SuccessorPair, SuccessorPair>* copy;
    if (system.hasPriorities) {
        copy = PriorityFilter::create();
    } else {
        // Either filter fits the same pointer type, so the connections below do not depend on
        // priorities.
        copy = LazyCopyFilter::create();
    }
    stages.add(copy);
    // Built before the sink, which takes a reference to it.
    auto* source = new SourceFilter(out, zoneFormat);
    stages.add(source);
    SuccessorFilter* successors = SuccessorFilter::create();
    stages.add(successors);
    DelayFilter* delay = DelayFilter::create();
    stages.add(delay);
    auto* sink = new PrintTransitionSink(out, *source, zoneFormat);
    stages.add(sink);

    transitions->connect(copy);
    copy->connect(source);
    source->connect(successors);
    successors->connect(delay);
    delay->connect(sink);

    stages.setPropertyAll(pipeline::KEY_SYSTEM, &system);
    stages.initialiseAll();
    // The chain gets a clone, so the caller's state is still there for the deadlock search.
    transitions->put(SymbolicState::clone(&state));
    stages.finishAll();
}

void writeDeadlocks(System& system, const SymbolicState& state, std::ostream& out,
                    int32_t zoneFormat) {
    TCTLExpressionRef deadlock(new CDDDeadlockExpr(&system));
    // The list's room comes before the copy it holds.
    HeldStates parts;
    // With room reserved, the push needs no allocation that could throw and leave the fresh clone
    // without an owner.
    parts.states.reserve(1);
    parts.states.push_back(SymbolicState::clone(&state));
    deadlock->filter(parts.states);
    // No deadlocked part means no record; several parts give one "1" record each.
    for (SymbolicState* part : parts.states) {
        out << "1\n";
        writeState(out, *part, zoneFormat);
    }
}

}  // namespace

void getInitialState(ServerState& state, std::istream&, std::ostream& out) {
    ModelChecker& checker = ensureModelChecker(state);
    HeldState initial{checker.getSystem()->getInitialState()};
    // Delay comes before the invariants because it can carry the zone past them: from x = 0 with
    // invariant x <= 5, delay gives x >= 0 and the check cuts that to 0 <= x <= 5.
    if (timeMayPass(*initial.state)) initial.state->delay();
    if (!initial.state->checkInvariants()) throw std::runtime_error("Initial state is not defined");
    std::ostringstream answer = wholeAnswer();
    answer << "ok\n";
    writeState(answer, *initial.state, state.zoneFormat);
    out << answer.view();
}

void getTransitions(ServerState& state, std::istream& in, std::ostream& out) {
    ModelChecker* checker;
    // Covers the set-up done before the state text is read. On failure the text is marked for
    // dropping from its first line, and the error goes on to the caller.
    try {
        checker = &ensureModelChecker(state);
        // The deadlocked part of the state is part of the answer.
        checker->useDiagrams();
    } catch (...) {
        // The state text the client sent with the command is its data, never
        // commands, though nothing of it was read.
        state.stateTextResync.startBeforeRefusal(StateTextProgress());
        throw;
    }
    System& system = *checker->getSystem();
    HeldState given{readClientState(system, in, state.stateTextResync)};
    std::ostringstream answer = wholeAnswer();
    answer << "ok\n";
    // The client's state may hold values no search reaches.
    [[maybe_unused]] const bound_values::ClientStates clientState;
    try {
        writeSuccessors(system, *given.state, answer, state.zoneFormat);
        writeDeadlocks(system, *given.state, answer, state.zoneFormat);
    } catch (const CannotEvaluateExpression&) {
        // Records already written stay in front of the "3". If the successors fail, the deadlocked
        // parts are not tried.
        answer << "3\n";
    }
    answer << ".\n";
    out << answer.view();
}
