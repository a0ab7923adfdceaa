#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "base/object.h"
#include "model/timed_automata_system.h"
#include "pipeline/compound_filter.h"
#include "pipeline/connectable.h"
#include "server/abstract_job.h"
#include "server/checker_options.h"
#include "server/path.h"
#include "server/property_builder.h"
#include "verifier/compiler/compiler.h"
#include "verifier/filters/filter_configuration.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/filters/witness_pair.h"
#include "verifier/model/clock_permutations.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/model/system.h"
#include "verifier/model/tctl_expression.h"
#include "verifier/storage/passed_list.h"
#include "verifier/storage/passed_waiting_list.h"
#include "verifier/storage/trace.h"
#include "verifier/storage/trace_store.h"

class ReachabilityFilter;

// Stands between the server's commands and the verifier: holds one parsed
// model with the options it was built with, compiles the model, configures
// the filter registry for it, and owns the reachability checker whose
// passed/waiting list a later query may reuse. The model is compiled once:
// before every query the set-up decides whether the search (registry,
// reachability checker, trace store, clock constants) can be kept or must
// be built afresh on the same compilation.
//
// Compiling fills process-wide tables (clocks, variables, channels, the
// clock difference diagram package), so only one checker is set up at a
// time; every compilation starts by clearing what the previous one left.
class ModelChecker : public base::Object {
  public:
    // Compiles the model. A compile error, or an evaluation error during the
    // compilation, becomes an error of the model (with its positions) and
    // leaves the checker without a compiled system; other exceptions leave
    // the constructor.
    ModelChecker(QAMO::TimedAutomataSystem* model, const CheckerOptions& options);
    ~ModelChecker() override;
    ModelChecker(const ModelChecker&) = delete;
    ModelChecker& operator=(const ModelChecker&) = delete;

    // Makes the registry, the reachability checker and the trace store fit a
    // query with the clock constants of `info`; compiles the model only when
    // no compilation is held (a failed set-up drops it).
    void setUp(NormalisationInfo info, bool luAllowed);
    // Drops everything compiled.
    void reset();
    // Starts the clock difference diagram package for the compiled model
    // unless it already runs for it: the deadlock predicate, the liveness
    // checks and the deadlocks of a simulation step need it, nothing else
    // does. Throws SystemException when the model has more clocks than
    // diagrams hold.
    void useDiagrams();
    // The diagram package runs for this checker's compilation.
    bool usesDiagrams() const { return diagramClocks; }
    // How often this checker has compiled its model.
    uint32_t compilationCount() const { return compilations; }
    // How many searches the last query took: more than one when a search
    // met difference constraints that its normalisation did not split along
    // and found a witness that does not replay exactly, or ran into an error.
    // A survey of a dropped search's over-approximation counts as one.
    uint32_t searchCount() const { return searches; }
    // The last query's answer came from a search that grew its split as it
    // logged and whose extrapolations added no valuation
    // (DifferenceBoundLog::lossless).
    bool answeredLossless() const { return lossless; }
    // The difference constraints the normalisation of the last query's last
    // search split along, the network's own included (0 when it took every
    // value or did not split).
    std::size_t splitSize() const { return split; }
    // A search that cannot keep its answer is followed by one that takes
    // every value of every bound when these add at most this many
    // difference constraints (what every value of one comparison with 64
    // values adds, in both directions): one exact search costs less than
    // exploring what the dropped one over-approximated.
    static constexpr uint64_t kSplitEveryValue = 128;
    // The steps of witnesses that do not replay that a reachability search
    // may replay beyond the states it has expanded, looking on for one
    // that does (checkReachability).
    static constexpr uint64_t kReplaySlack = 64;
    // Passes the fourteen checker properties to a pipeline element.
    void setProperties(pipeline::Connectable* element);

    // The compiled network; null when there is none.
    System* getSystem() const { return system.get(); }
    // The compilation refused the model for something the verifier does not
    // support rather than for a fault of the model.
    bool refusedAsUnsupported() const { return unsupported; }
    QAMO::TimedAutomataSystem* getModel() const { return model; }
    const CheckerOptions& getOptions() const { return options; }
    const FilterConfiguration& getConfiguration() const { return *configuration; }
    bool hasDifferenceConstraints() const { return differenceConstraints; }
    bool isLuAllowed() const { return luAllowed; }

    base::Ref<PropertyBuilder> createPropertyBuilder();

    // Reachability searches under lower/upper extrapolation cover by
    // simulation (the default) or, set false, by inclusion: the same search
    // under both, for comparisons. Applies from the next query on.
    void allowSimulation(bool allowed) { simulationAllowed = allowed; }
    // The passed/waiting list of the reachability search, or null.
    PassedWaitingList* reachabilityList() const;
    // Discrete parts the exploration of the values the network's variables
    // take went through for this compilation (exploreValues); 0 when none
    // was needed.
    uint64_t exploredValueStates() const { return exploredStates; }
    // Explorations of those values for this compilation: one, and one more
    // for each query whose own bounds read variables the ones before did
    // not follow.
    uint32_t valueExplorations() const { return explorations; }
    // That exploration reached its end: the clock bounds take the values
    // the variables take in the network's states.
    bool boundValuesNarrowed() const { return compiler && compiler->boundValuesNarrowed(); }

    // The path of states along the trace from the initial state; with a
    // formula, the first path whose final state satisfies it. Null when
    // none reproduces the trace.
    PathRef rebuildPath(const SymbolicState* initial, Trace& trace, TCTLExpression* formula);

    // The state formula of the job's property: p for E<> and E[], not p for
    // A[] and A<>, p or q (taken apart again by the leads-to checker) for
    // p --> q. It is compiled into the model's compilation and taken out
    // again when this goes, its code, slots and call slots with it, however
    // the query ends; the formula must not be used after that.
    class CompiledProperty {
      public:
        CompiledProperty(ModelChecker& checker, AbstractJob& job);
        ~CompiledProperty();
        CompiledProperty(const CompiledProperty&) = delete;
        CompiledProperty& operator=(const CompiledProperty&) = delete;

        TCTLExpression* get() const { return formula.get(); }
        TCTLExpression* operator->() const { return formula.get(); }

      private:
        base::Ref<Compiler> compiler;
        Compiler::Mark mark;
        TCTLExpressionRef formula;
    };
    // The compilation of the model; null when there is none.
    Compiler* getCompiler() const { return compiler.get(); }
    // Runs one query and leaves its verdict and traces in the job.
    void check(AbstractJob& job);
    // Runs several; with reuse on, under one common set of clock constants.
    void checkAll(const std::vector<AbstractJob*>& jobs);

    // The factories of the passed list and the passed/waiting list, chosen
    // by the options of the last set-up.
    static PassedList* createPassedList();
    static PassedWaitingList* createPassedWaitingList();

  private:
    TCTLExpressionRef compileProperty(AbstractJob& job);
    // Adds the query's clock constants to `info`. The first query of a
    // network that compares a clock with a bound whose values reach far
    // beyond its scale, or that does so itself, first has the values
    // explored; a later query that does so itself with variables the
    // exploration did not follow has them explored again, with those
    // variables too, when the exploration before reached its end.
    void collectConstants(AbstractJob& job, NormalisationInfo& info);
    // Explores the values the network's variables take and narrows the
    // clock bounds to them (verifier/filters/value_exploration.h): a
    // comparison of a clock with a variable the analysis of stored values
    // cannot bound would otherwise tell the clock apart up to the end of
    // the variable's declared range. The exploration follows what the
    // network's bounds and the cells of the queries' bounds, `queryCells`
    // and those of the explorations before, are computed from
    // (Compiler::valueProjection). Past the exploration's limits, on an
    // error it cannot judge, or when memory runs out inside it, the bounds
    // keep the values they had.
    void exploreValues(const std::vector<int32_t>& queryCells);
    // The network of the model and the options, with the hidden elements
    // the options add.
    void compile();
    // A fresh search on the compiled network for the clock constants of
    // `info`, replacing the previous one.
    void setUpSearch(const NormalisationInfo& info, bool lu);
    void configureRegistry(int32_t normalisation);
    void run(const NormalisationInfo& info, AbstractJob& job);
    void runSearch(AbstractJob& job, const NormalisationInfo& info);
    // (found, trace id of the state found). A search that met a difference
    // bound outside its split judges what it found: with `replayWitness`
    // a witness that replays exactly is kept; otherwise, and after an
    // evaluation error, it goes on as a survey with `goOn`
    // (reachabilityOutcome).
    // With `lookOnOnly` it looks on for a witness that replays but ends,
    // as on a stop, where it would go on as a survey.
    std::tuple<bool, int32_t> checkReachability(AbstractJob& job, TCTLExpression* formula,
                                                bool replayWitness, bool goOn, bool lookOnOnly);
    // Explores the network from the initial state to the end of the
    // search's over-approximation, asking no query, passing over
    // evaluation errors: it only logs the difference bounds it meets.
    void survey(AbstractJob& job);
    // (found, first, second) of the witness
    std::tuple<bool, int32_t, int32_t> checkLiveness(AbstractJob& job, TCTLExpression* formula);
    std::tuple<bool, int32_t, int32_t> checkLeadsTo(AbstractJob& job, TCTLExpression* formula);
    // Runs a liveness or leads-to checker from the initial state.
    std::tuple<bool, int32_t, int32_t> searchWitness(
        pipeline::CompoundFilter<SymbolicState, WitnessPair>& checker, AbstractJob& job,
        TCTLExpression* formula);
    // The initial state, with its trace id set to the trace store's root entry.
    SymbolicState* initialState();
    // Whether the state that a reachability search found, by its trace id,
    // is reached by the network along the search's trace, the formula
    // holding there for some valuation (replaysExactly). The trace's steps
    // are added to `steps`.
    bool witnessReplays(int32_t traceId, TCTLExpression* formula, uint64_t& steps);
    // The symmetry filter reduces the search: its traces follow
    // representatives, not the network's runs.
    bool symmetryReduces() const;

    QAMO::TimedAutomataSystem* model;
    base::Ref<Compiler> compiler;
    base::Ref<System> system;
    bool nonZeroClockAssignments = false;
    // The renamings of clocks that a search over representatives applies.
    ClockPermutations clockPermutations;
    bool differenceConstraints = false;
    // The network's own constants reach this far (clockConstantScale).
    int64_t clockScale = 0;
    // Meta variables of the model, before those the options add.
    uint32_t modelMetaCount = 0;
    // Some guard or invariant compares a clock with a bound whose values
    // reach beyond the scale: the first query explores the values.
    bool networkComparesBeyond = false;
    // exploreValues ran for this compilation, how often, and through how
    // many states the last time; that time reached its end.
    bool valuesExplored = false;
    uint32_t explorations = 0;
    uint64_t exploredStates = 0;
    bool explorationComplete = false;
    // The cells of the queries' bounds explored so far, ascending.
    std::vector<int32_t> exploredQueryCells;
    // The bounds were narrowed after the search was set up: the next
    // set-up makes a new one.
    bool boundsNarrowedSinceSetUp = false;
    // The diagram package is started and holds the compilation's clocks.
    bool diagramClocks = false;
    uint32_t compilations = 0;
    uint32_t searches = 0;
    bool lossless = false;
    // The last liveness or leads-to search grew its split and was stopped
    // at its first extrapolation that added a valuation, or was stopped at
    // an assignment out of range met once its log grew.
    bool stoppedOnLoss = false;
    std::size_t split = 0;
    // How the last reachability search of a query ended, for the loop that
    // decides whether to search again.
    struct ReachabilityOutcome {
        // It passed over evaluation errors met once its log grew.
        bool passedOverErrors = false;
        // Its witness replays exactly.
        bool replayed = false;
        // It went on to the end of its over-approximation.
        bool surveyed = false;
        // It ended where it would have gone on as a survey (lookOnOnly).
        bool cut = false;
    };
    ReachabilityOutcome reachabilityOutcome;
    // The difference constraints a search that takes every value of every
    // bound adds to the network's own.
    uint64_t everyValueSplit = 0;
    bool luAllowed = true;
    bool simulationAllowed = true;
    bool unsupported = false;
    CheckerOptions options;
    SymbolicState::CostFunction infCostFunction = nullptr;
    SymbolicState::CostFunction supCostFunction = nullptr;
    SymbolicState::CostFunction pruningFunction = nullptr;
    SymbolicState::CostFunction costFunction = nullptr;
    FilterConfigurationRef configuration;
    ReachabilityFilter* reachability = nullptr;
    AbstractJob* currentJob = nullptr;
    NormalisationInfo normalisationInfo;
    TraceStoreRef traceStore;
    // The trace store is the checker's own, kept without the trace option
    // so that a witness can be replayed (witnessReplays); the client asked
    // for no trace.
    bool ownTraceStore = false;
};
