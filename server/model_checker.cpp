#include "server/model_checker.h"

#include <algorithm>
#include <new>

#include "cdd/hooks.h"
#include "cdd/level.h"
#include "cdd/package.h"
#include "pipeline/property_keys.h"
#include "server/active_checker_state.h"
#include "server/checker_environment.h"
#include "server/cost_functions.h"
#include "server/held_state.h"
#include "server/job_progress_filter.h"
#include "server/system_exception.h"
#include "server/trace_rebuild.h"
#include "verifier/compiler/deadlock_formula.h"
#include "verifier/compiler/scalarset_orbits.h"
#include "verifier/compiler/symmetry_filter.h"
#include "verifier/filters/cdd_deadlock_expr.h"
#include "verifier/filters/clock_bound_reach.h"
#include "verifier/filters/filter_names.h"
#include "verifier/filters/reachability_filter.h"
#include "verifier/filters/value_exploration.h"
#include "verifier/model/bug.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/channel_info.h"
#include "verifier/model/clock_constraint.h"
#include "verifier/model/clock_info.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/unsupported_model_error.h"
#include "verifier/model/variable_info.h"
#include "verifier/storage/memory_trace_store.h"
#include "verifier/storage/random_sorting_filter.h"

namespace {

// Upper bound given to the hidden clock "#tau" so that extrapolation never
// widens it.
constexpr int32_t kTauBound = 1073741823;

void raiseTauBound(NormalisationInfo& info) {
    if (tauClockIndex > 0 && static_cast<uint32_t>(tauClockIndex) < info.size()) {
        info.getUpper()[static_cast<std::size_t>(tauClockIndex)] = kTauBound;
    }
}

template <typename Exception>
void addModelError(QAMO::TimedAutomataSystem& model, const Exception& error) {
    const QAMO::position_t position = error.getPosition();
    model.addError(position.start, position.end, error.what());
}

// The `deadlock` predicate of queries: the clock difference diagram
// formula over the compiled network.
TCTLExpressionRef makeDeadlockExpr(System* system) {
    return TCTLExpressionRef(new CDDDeadlockExpr(system));
}

pipeline::Connectable* createProgressFilter() {
    return JobProgressFilter::create();
}

pipeline::Connectable* createSortingFilter() {
    return RandomSortingFilter::create();
}

pipeline::Connectable* createSymmetryFilter() {
    return new SymmetryFilter();
}

}  // namespace

ModelChecker::ModelChecker(QAMO::TimedAutomataSystem* model, const CheckerOptions& options)
    : model(model), options(options), configuration(new FilterConfiguration()) {
    try {
        setUp(NormalisationInfo(), true);
    } catch (const UnsupportedModelError& error) {
        addModelError(*model, error);
        unsupported = true;
    } catch (const CompileError& error) {
        addModelError(*model, error);
    } catch (const CannotEvaluateExpression& error) {
        addModelError(*model, error);
    }
}

ModelChecker::~ModelChecker() {
    reset();
    traceStore = nullptr;
}

void ModelChecker::setUp(NormalisationInfo info, bool lu) {
    if (system) {
        NormalisationInfo own;
        system->accept(own);
        differenceConstraints =
            differenceConstraints || own.hasDifferences() || info.hasDifferences();
        if (options.trace == 3) raiseTauBound(info);
        if (!differenceConstraints && info == normalisationInfo && infCostFunction == nullptr &&
            supCostFunction == nullptr && pruningFunction == nullptr &&
            options.representation != 2 && options.reuse() && lu == luAllowed &&
            !boundsNarrowedSinceSetUp) {
            return;
        }
    }
    try {
        // The compiled network depends on the model and the options alone,
        // both fixed for this checker: a query that cannot keep the search
        // gets a new one on the same compilation.
        if (!system) {
            reset();
            compile();
        }
        setUpSearch(info, lu);
    } catch (...) {
        reset();
        throw;
    }
}

void ModelChecker::compile() {
    setDeadlockFormulaMaker(makeDeadlockExpr);
    compiler = new Compiler(model);
    system = compiler->compile();
    ++compilations;
    modelMetaCount = static_cast<uint32_t>(VariableInfo::meta().size());

    if (options.trace == 2) {
        system->addDepthCounter();
    } else if (options.trace == 3) {
        tauClockIndex = ClockInfo::add("#tau");
    }
    if ((options.representation & 16) != 0) {
        VariableInfo::meta().add("#passed mode", 0, 1, 0);
    }
    system->finalise();
    nonZeroClockAssignments = compiler->hasNonZeroClockAssignments();
    clockPermutations = clockPermutationsOf(compiler->getScalarInfo());
    valuesExplored = false;
    explorations = 0;
    exploredStates = 0;
    explorationComplete = false;
    exploredQueryCells.clear();
    clockScale = clockConstantScale(*system);
    // Explored when the first query is set up: a session that only
    // simulates never needs the values.
    networkComparesBeyond = comparesClockBeyond(*system, clockScale);
}

void ModelChecker::exploreValues(const std::vector<int32_t>& queryCells) {
    // Past its limits, at an error it cannot judge, or out of memory, the
    // bounds keep the values they had, and the searches answer alike.
    valuesExplored = true;
    explorationComplete = false;
    ++explorations;
    ValueExploration exploration;
    try {
        exploredQueryCells.insert(exploredQueryCells.end(), queryCells.begin(), queryCells.end());
        std::sort(exploredQueryCells.begin(), exploredQueryCells.end());
        exploredQueryCells.erase(std::unique(exploredQueryCells.begin(), exploredQueryCells.end()),
                                 exploredQueryCells.end());
        exploration = ::exploreValues(*system, modelMetaCount,
                                      compiler->valueProjection(exploredQueryCells));
    } catch (const std::bad_alloc&) {
        return;
    }
    exploredStates = exploration.states;
    if (!exploration.complete) return;
    try {
        // Representatives rename the values the network's states hold. The
        // values are explored for every query, whether or not it searches
        // over representatives.
        if (compiler->hasScalarsets() && !checkerEnvironment().disableSymmetry) {
            uniteOverOrbits(exploration.values, compiler->getScalarInfo());
        }
        compiler->narrowBoundValues(std::move(exploration.values));
    } catch (const std::bad_alloc&) {
        // Every bound is as it was.
        return;
    }
    explorationComplete = true;
    forEachClockComparison(*system,
                           [](const ClockConstraint& constraint) { constraint.valuesNarrowed(); });
    // The search set up before takes its constants from the new values.
    boundsNarrowedSinceSetUp = true;
}

void ModelChecker::setUpSearch(const NormalisationInfo& info, bool lu) {
    // The previous search goes first: its list and stages hold states of
    // the network.
    delete reachability;
    reachability = nullptr;
    boundsNarrowedSinceSetUp = false;

    normalisationInfo = NormalisationInfo();
    normalisationInfo.merge(info);
    luAllowed = lu;
    if (options.trace == 3) raiseTauBound(normalisationInfo);

    NormalisationInfo constants = normalisationInfo;
    system->accept(constants);
    differenceConstraints = constants.hasDifferences();

    infCostFunction = nullptr;
    supCostFunction = nullptr;
    pruningFunction = nullptr;
    costFunction = nullptr;
    if (options.trace == 2) {
        infCostFunction = depthCost;
        pruningFunction = depthCost;
        costFunction = depthCost;
    } else if (options.trace == 3) {
        infCostFunction = elapsedTimeCost;
        pruningFunction = elapsedTimeCost;
    }

    if ((options.trace == 3 || options.trace == 4) && differenceConstraints) {
        throw SystemException(
            "Cannot find slowest or fastest trace for models with difference constraints.");
    }
    // An unknown representation is the client's choice, not a fault of
    // ours: it is refused before a list factory is asked for it.
    if (options.representation < 0 || options.representation > 3) {
        throw SystemException("Representation not supported");
    }

    int32_t normalisation = options.normalisationKind;
    if (normalisation == 0) normalisation = differenceConstraints ? 1 : luAllowed ? 3 : 2;

    configureRegistry(normalisation);

    setDepthVariableIndex(VariableInfo::meta().find("#depth"));
    SymbolicState::setCostFunction(costFunction);
    setActiveOptions(options);
    setActiveSystem(system.get());

    // A search that met a difference bound it did not split along keeps its
    // answer when the witness it found replays exactly; without the trace
    // option the checker keeps a trace store for that itself. Traces under
    // symmetry reduction follow representatives, and such searches are
    // judged without them.
    ownTraceStore = options.trace == 0 && constants.hasBoundsByEvaluation() && !symmetryReduces();
    everyValueSplit = constants.everyValueSize();
    traceStore = options.trace == 0 && !ownTraceStore ? nullptr : new MemoryTraceStore();
    reachability = ReachabilityFilter::create(*configuration);
    setProperties(reachability);
}

void ModelChecker::configureRegistry(int32_t normalisation) {
    configuration = new FilterConfiguration();
    configuration->setFactory(filter_names::PROGRESS, createProgressFilter);
    if (options.order == 2) configuration->setFactory(filter_names::SORTING, createSortingFilter);
    if (symmetryReduces()) configuration->setFactory(filter_names::SYMMETRY, createSymmetryFilter);
    if (system->hasPriorities) configuration->alias(filter_names::COPY, filter_names::PRIORITY);
    switch (normalisation) {
        case 0:
            throw Bug("Unreachable");
        case 1:
            configuration->alias(filter_names::NORMALISATION,
                                 filter_names::DIFFERENCE_NORMALISATION);
            break;
        case 2:
            configuration->alias(filter_names::NORMALISATION,
                                 tauClockIndex != -1 ? filter_names::LU_LOCAL_NORMALISATION
                                                     : filter_names::LOCAL_NORMALISATION);
            break;
        case 3:
            configuration->alias(filter_names::NORMALISATION, filter_names::LU_LOCAL_NORMALISATION);
            break;
        case 4:
            configuration->erase(filter_names::NORMALISATION);
            break;
        default:
            break;
    }
}

bool ModelChecker::symmetryReduces() const {
    return compiler->hasScalarsets() && !checkerEnvironment().disableSymmetry && options.trace == 0;
}

void ModelChecker::useDiagrams() {
    if (diagramClocks) return;
    // A model with more clocks than the package holds is still loaded,
    // simulated and checked; only what needs a diagram is refused, before
    // it writes anything.
    const auto clocks = static_cast<int>(ClockInfo::size());
    if (!cdd_clocks_fit(clocks)) {
        // The reference clock is not the model's.
        throw SystemException(
            "Too many clocks for deadlock and liveness checking: the model has %u, at most %d "
            "are supported",
            ClockInfo::size() - 1, cdd_max_clocks() - 1);
    }
    // Started for the first command of this compilation that needs it: its
    // caches and tables cost a short session more than its searches, and
    // most queries never touch a diagram.
    // The package fails to start only for want of memory; it is then left
    // stopped, and the command answers that memory ran out.
    if (cdd_init(96, 40000, 10000) != 0) throw std::bad_alloc();
    try {
        if (checkerEnvironment().showGarbageCollections) {
            cdd_set_gc_hook(cdd_print_gc_stats);
            cdd_set_rehash_hook(cdd_print_rehash_stats);
        } else {
            cdd_set_gc_hook(nullptr);
            cdd_set_rehash_hook(nullptr);
        }
        if (cdd_add_clocks(clocks) < 0) throw std::bad_alloc();
    } catch (...) {
        cdd_done();
        throw;
    }
    diagramClocks = true;
}

void ModelChecker::reset() {
    delete reachability;
    reachability = nullptr;
    compiler = nullptr;
    system = nullptr;
    setActiveSystem(nullptr);
    cdd_done();
    diagramClocks = false;
    tauClockIndex = -1;
    ChannelInfo::clear();
    ClockInfo::clear();
    VariableInfo::ordinary().clear();
    VariableInfo::meta().clear();
    SymbolicState::setCostFunction(nullptr);
}

void ModelChecker::setProperties(pipeline::Connectable* element) {
    const bool reuse = options.reuse();
    element->setProperty(pipeline::KEY_REUSE, &reuse);
    element->setProperty(pipeline::KEY_PWLISTFACTORY,
                         listFactoryValue(&ModelChecker::createPassedWaitingList));
    element->setProperty(pipeline::KEY_PASSEDLISTFACTORY,
                         listFactoryValue(&ModelChecker::createPassedList));
    element->setProperty(pipeline::KEY_SYSTEM, system.get());
    element->setProperty(pipeline::KEY_TRACESTORE, traceStore.get());
    element->setProperty(pipeline::KEY_EXPRESSION_INFO, &normalisationInfo);
    const bool silent = !options.verbose();
    element->setProperty(pipeline::KEY_SILENT, &silent);
    const bool reuseKeys = options.breadthFirst();
    element->setProperty(pipeline::KEY_REUSE_KEYS, &reuseKeys);
    element->setProperty(pipeline::KEY_PRUNING, reinterpret_cast<const void*>(pruningFunction));
    element->setProperty(pipeline::KEY_INFCOST, reinterpret_cast<const void*>(infCostFunction));
    element->setProperty(pipeline::KEY_SUPCOST, reinterpret_cast<const void*>(supCostFunction));
    const int32_t passedSize = options.passedSize;
    element->setProperty(pipeline::KEY_PASSEDSIZE, &passedSize);
    element->setProperty(pipeline::KEY_SPACEOPT, &options.reduction);
    element->setProperty(pipeline::KEY_SCALARSET_INFO,
                         compiler ? &compiler->getScalarInfo() : nullptr);
}

base::Ref<PropertyBuilder> ModelChecker::createPropertyBuilder() {
    return base::Ref<PropertyBuilder>(new PropertyBuilder(model));
}

PassedWaitingList* ModelChecker::reachabilityList() const {
    return reachability != nullptr ? reachability->getList() : nullptr;
}

bool ModelChecker::witnessReplays(int32_t traceId, TCTLExpression* formula, uint64_t& steps) {
    if (!traceStore || symmetryReduces()) return false;
    TraceRef trace = traceStore->createFullTrace(traceId);
    steps += static_cast<uint64_t>(std::max(trace->size(), 1));
    const HeldState initial{system->getInitialState()};
    try {
        return ::replaysExactly(*configuration, initial.state, *trace, formula);
    } catch (const CannotEvaluateExpression&) {
        // Not a witness to keep: the caller searches again.
        return false;
    }
}

PathRef ModelChecker::rebuildPath(const SymbolicState* initial, Trace& trace,
                                  TCTLExpression* formula) {
    // The registry is held for the call; the trace and the formula are the
    // caller's.
    FilterConfigurationRef registry = configuration;
    return ::rebuildPath(*registry, initial, trace, formula);
}
