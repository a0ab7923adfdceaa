/*
 * Runs a depth-first search over explicit stacks instead of recursion. Each round takes one queued
 * transition, unwinds the state stack to the state it leaves, and sends a copy or part of that
 * state through successor, delay and normalisation filters to a fan-out. The fan-out offers the
 * result to the passed list, the two detectors and the expansion, which queues new transitions for
 * later rounds. The formula and the list factory must be set before initialise, which wires the
 * chain.
 */
#include "verifier/filters/liveness_checker.h"

#include "pipeline/function_to_sink_adapter.h"
#include "pipeline/property_keys.h"
#include "verifier/filters/convex_delay_filter.h"
#include "verifier/filters/deadlock_detector.h"
#include "verifier/filters/dfs_stack.h"
#include "verifier/filters/filter_names.h"
#include "verifier/filters/list_factories.h"
#include "verifier/filters/priority_filter.h"
#include "verifier/filters/restricted_delay_filter.h"
#include "verifier/filters/successor_to_symbolic_state_filter.h"
#include "verifier/filters/unboundedness_detector.h"
#include "verifier/filters/waiting_stack.h"
#include "verifier/model/bug.h"

// Between the transition filter and the waiting stack. Without priorities
// it hands the transitions on as they come. With priorities it collects
// them in a priority filter, which gets a copy of the state with the end
// marker (the state itself stays on the depth-first stack), and queues each
// transition with the part of the state it may be taken from. It also notes
// that the end marker was reached: from then on the transition filter no
// longer releases the state when something fails.
class LivenessChecker::PriorityStage : public pipeline::Sink<SuccessorPair> {
  public:
    // The priority filter's output ends in a small adapter that queues each transition under
    // owner, with the pair's own state as its part.
    explicit PriorityStage(WaitingStack* waiting) : waiting(waiting) {
        auto queue = [this](SuccessorPair* item) {
            this->waiting->push(owner, item->second, item->first);
            return true;
        };
        auto* adapter = new pipeline::FunctionToSinkAdapter<decltype(queue), SuccessorPair>(queue);
        priorities.setOwnedSink(adapter);
        priorities.connect(adapter);
    }

    void initialise() override {
        priorities.initialise();
        // Fixed here, so the System has to be set before initialise.
        active = system && system->hasPriorities;
    }
    void setProperty(const char* key, const void* value) override {
        priorities.setProperty(key, value);
        if (key == pipeline::KEY_SYSTEM) system = static_cast<System*>(const_cast<void*>(value));
    }

    bool put(SuccessorPair* item) override {
        if (!item->second.isEmpty()) return active ? priorities.put(item) : waiting->put(item);
        // Set before the clone and the priority filter can throw, so a failure in either leaves
        // the state on the stack.
        endSeen = true;
        if (active) {
            // The queue callback reads owner, so it is set before the end marker goes in.
            owner = item->first;
            SuccessorPair copy(SymbolicState::clone(owner), ConstEdgeArray::empty);
            priorities.put(&copy);
        }
        return true;
    }

    bool endSeen = false;

  private:
    WaitingStack* waiting;
    PriorityFilter priorities;
    base::Ref<System> system;
    bool active = false;
    SymbolicState* owner = nullptr;
};

// The to-state filter in front of the transition filter. The state it
// passes on belongs to the depth-first stack; when the transition filter
// fails before its end marker it has released the state, which the stack
// must then forget.
class LivenessChecker::StackedToState : public SuccessorToSymbolicStateFilter {
  public:
    StackedToState(DFSStack* stack, PriorityStage* stage) : stack(stack), stage(stage) {}

    bool put(SuccessorPair* item) override {
        SymbolicState* state = item->first;
        // Reset for each state, or the marker of an earlier state would hide a failure in this
        // one.
        stage->endSeen = false;
        try {
            return next->put(state);
        } catch (...) {
            if (!stage->endSeen) stack->forget(state);
            throw;
        }
    }

  private:
    DFSStack* stack;
    PriorityStage* stage;
};

// The waiting stack and the state stack are made before the two stages that keep pointers to them.
// A filter the configuration does not provide stays null: initialise refuses to run without the
// transition or successor filter, but leaves the trace store or normalisation filter out of the
// chain.
LivenessChecker::LivenessChecker(const FilterConfiguration& configuration) {
    members.add(waitingStack = new WaitingStack());
    if (configuration.create(filter_names::TRANSITION, transitionFilter) != nullptr) {
        members.add(transitionFilter);
    }
    members.add(restrictedDelayFilter = new RestrictedDelayFilter());
    members.add(convexDelayFilter = new ConvexDelayFilter());
    members.add(stack = new DFSStack());
    members.add(deadlockDetector = new DeadlockDetector());
    members.add(unboundednessDetector = new UnboundednessDetector());
    if (configuration.create(filter_names::SUCCESSOR, successorFilter) != nullptr) {
        members.add(successorFilter);
    }
    if (configuration.create(filter_names::TRACESTORE, traceStoreFilter) != nullptr) {
        members.add(traceStoreFilter);
    }
    members.add(fanOut = new pipeline::While<SuccessorPair>());
    members.add(priorityStage = new PriorityStage(waitingStack));
    members.add(toStateFilter = new StackedToState(stack, priorityStage));
    if (configuration.create(filter_names::NORMALISATION, normalisationFilter) != nullptr) {
        members.add(normalisationFilter);
    }
}

LivenessChecker::~LivenessChecker() {
    clearStacks();
}

void LivenessChecker::setProperty(const char* key, const void* value) {
    CompoundFilter::setProperty(key, value);
    if (key == pipeline::KEY_STOP) {
        stopped = true;
    } else if (key == pipeline::KEY_EXPRESSION) {
        // Both delay filters are members and receive every property; the formula decides which one
        // is wired in. A null formula selects neither, and initialise then throws.
        const auto* formula = static_cast<const TCTLExpression*>(value);
        if (formula == nullptr) {
            delayFilter = nullptr;
        } else if (formula->isConvex()) {
            delayFilter = convexDelayFilter;
        } else {
            delayFilter = restrictedDelayFilter;
        }
    } else if (key == pipeline::KEY_PASSEDLISTFACTORY) {
        // Only the first factory makes a list; later ones are ignored.
        if (passedList == nullptr && value != nullptr) {
            passedList = listFactoryFrom<PassedListFactory>(value)();
            members.add(passedList);
            // Going through this object's own setProperty tells every member about the list,
            // including the list itself.
            setProperty(pipeline::KEY_PASSEDLIST, passedList);
        }
    } else if (key == pipeline::KEY_TRACESTORE) {
        recordTrace = value != nullptr;
    } else if (key == pipeline::KEY_SYSTEM) {
        system = static_cast<System*>(const_cast<void*>(value));
    }
}

void LivenessChecker::initialise() {
    if (passedList == nullptr) throw Bug("Liveness search without a passed list");
    if (delayFilter == nullptr) throw Bug("Liveness search without a formula");
    if (transitionFilter == nullptr || successorFilter == nullptr) {
        throw Bug("Liveness search without transition or successor filter");
    }
    // Without this, a second initialise would attach the four outputs again.
    fanOut->disconnectAll();

    // The chain is built from its end, with sink as the stage that the next one feeds. With all
    // options present it runs successor, trace store, delay, normalisation, fan-out.
    pipeline::Sink<SuccessorPair>* sink = fanOut;
    if (normalisationFilter != nullptr) {
        normalisationFilter->connect(sink);
        sink = normalisationFilter;
    }
    delayFilter->connect(sink);
    sink = delayFilter;
    if (recordTrace && traceStoreFilter != nullptr) {
        traceStoreFilter->connect(sink);
        sink = traceStoreFilter;
    }
    successorFilter->connect(sink);

    // The order counts: the passed list comes first, so that a covered successor can be dropped
    // before the detectors and the expansion see it.
    fanOut->connect(passedList);
    fanOut->connect(deadlockDetector);
    fanOut->connect(unboundednessDetector);
    fanOut->connect(toStateFilter);
    passedList->connect(stack);
    stack->connect(next);
    toStateFilter->connect(transitionFilter);
    transitionFilter->connect(priorityStage);
    unboundednessDetector->connect(next);
    deadlockDetector->connect(next);

    CompoundFilter::initialise();
}

void LivenessChecker::clearStacks() {
    stack->clear();
    waitingStack->clear();
}

void LivenessChecker::finish() {
    // The passed list outlives single searches, so it is emptied here and not in clearStacks.
    clearStacks();
    if (passedList != nullptr) passedList->clear();
}

bool LivenessChecker::put(SymbolicState* state) {
    // A stop counts for one search only; the next put starts afresh.
    stopped = false;
    try {
        search(state);
    } catch (...) {
        clearStacks();
        throw;
    }
    return true;
}

void LivenessChecker::search(SymbolicState* state) {
    // The caller keeps its state, so the search works on a copy. It enters at the delay filter,
    // past the successor and trace store filters, because no transition led to it.
    SuccessorPair first(SymbolicState::clone(state), ConstEdgeArray::empty);
    delayFilter->put(&first);
    while (!stopped) {
        WaitingStack::Item item;
        // Nothing is left to explore, so the remaining states are popped and the search ends
        // without having been stopped.
        if (!waitingStack->take(item)) {
            stack->popAll();
            stack->releaseClosers();
            return;
        }
        // Null when the transition was queued without priorities; otherwise the part of the state
        // it may be taken from.
        SymbolicState* start = item.part;
        // States above the transition's source are finished and popped first. With s0 and s1
        // stacked and a transition of s0 taken next, s1 goes and s0 is on top again.
        try {
            while (!stack->empty() && stack->topState() != item.state) stack->pop();
            stack->expandTop();
            // The stacked state must survive for later transitions and loop tests, so the
            // successor filter gets a copy.
            if (start == nullptr) start = SymbolicState::clone(item.state);
        } catch (...) {
            SymbolicState::release(item.part);
            throw;
        }
        // From here the successor filter has charge of start, so its put stands outside the try
        // block that releases the part.
        SuccessorPair pair(start, item.edges);
        successorFilter->put(&pair);
    }
    // Reached only after a stop: transitions still queued are dropped along with the stacked
    // states.
    clearStacks();
}
