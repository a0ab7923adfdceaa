// Running one query: the property becomes a state formula, the set-up fits
// the compilation to it, the checker chosen by the property kind searches
// from the initial state, and the outcome becomes the job's verdict and
// traces. Every question is a search for something that exists; A[], A<>
// and leads-to answer the opposite of their search.

#include <algorithm>
#include <memory>

#include <boost/format.hpp>

#include "pipeline/property_keys.h"
#include "server/held_state.h"
#include "server/model_checker.h"
#include "server/stop_sink.h"
#include "server/trace_stop_sink.h"
#include "verifier/compiler/evaluation_limits.h"
#include "verifier/filters/clock_bound_reach.h"
#include "verifier/filters/evaluation_error_policy.h"
#include "verifier/filters/leads_to_checker.h"
#include "verifier/filters/liveness_checker.h"
#include "verifier/filters/reachability_filter.h"
#include "verifier/model/bug.h"
#include "verifier/model/cannot_evaluate_expression.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/normal_form_size.h"
#include "verifier/model/or_expr.h"
#include "verifier/storage/statistics_collector.h"

namespace {

template <typename Exception>
void addModelError(QAMO::TimedAutomataSystem& model, const Exception& error) {
    const QAMO::position_t position = error.getPosition();
    model.addError(position.start, position.end, error.what());
}

// The searches split states by a formula's normal form, which can be
// exponentially larger than the formula: it is refused before it is built.
void checkNormalForm(const TCTLExpression& formula, const QAMO::expression_t& property) {
    if (normalFormAtoms(formula, kNormalFormLimit) <= kNormalFormLimit) return;
    throw CompileError(
        (boost::format("State formula has more than %1% atoms in disjunctive normal form") %
         kNormalFormLimit)
            .str(),
        property.getPosition());
}

}  // namespace

TCTLExpressionRef ModelChecker::compileProperty(AbstractJob& job) {
    const QAMO::expression_t property = job.getProperty();
    switch (job.getPropertyKind()) {
        case 1:
        case 2: {
            TCTLExpressionRef formula = compiler->compilePredicate(property[0]);
            checkNormalForm(*formula, property);
            return formula;
        }
        case 0:
        case 3: {
            TCTLExpressionRef formula = compiler->compilePredicate(property[0])->negate();
            checkNormalForm(*formula, property);
            return formula;
        }
        case 4: {
            // The leads-to search splits by p forwards and by not q in its
            // liveness part.
            TCTLExpressionRef p = compiler->compilePredicate(property[0]);
            TCTLExpressionRef q = compiler->compilePredicate(property[1]);
            checkNormalForm(*p, property);
            checkNormalForm(*q->negate(), property);
            return TCTLExpressionRef(new OrExpr(p, q));
        }
        default:
            throw Bug("Invalid property type");
    }
}

ModelChecker::CompiledProperty::CompiledProperty(ModelChecker& checker, AbstractJob& job)
    : compiler(checker.compiler), mark(compiler->mark()) {
    try {
        formula = checker.compileProperty(job);
    } catch (...) {
        compiler->rollBack(mark);
        throw;
    }
}

ModelChecker::CompiledProperty::~CompiledProperty() {
    formula = nullptr;
    compiler->rollBack(mark);
}

void ModelChecker::collectConstants(AbstractJob& job, NormalisationInfo& info) {
    // This compilation only collects the query's clock constants; it is
    // dropped before the set-up may replace the search. Before the values
    // are explored, it also collects the cells its bounds read, which the
    // exploration then follows too.
    std::vector<int32_t> queryCells;
    {
        struct Collecting {
            Compiler& compiler;
            ~Collecting() { compiler.collectQueryBoundCells(nullptr); }
        } collecting{*compiler};
        compiler->collectQueryBoundCells(&queryCells);
        const CompiledProperty formula(*this, job);
        compiler->collectQueryBoundCells(nullptr);
        const bool beyond = comparesClockBeyond(*formula.get(), clockScale);
        // A projection that follows more explores at least as much: one
        // that ended past its limits is not tried again.
        const auto followed = [this](int32_t cell) {
            return std::binary_search(exploredQueryCells.begin(), exploredQueryCells.end(), cell);
        };
        const bool explore =
            valuesExplored ? beyond && explorationComplete &&
                                 !std::all_of(queryCells.begin(), queryCells.end(), followed)
                           : networkComparesBeyond || beyond;
        if (!explore) {
            formula->accept(info);
            return;
        }
    }
    // The query's bounds are narrowed as they are compiled again.
    exploreValues(queryCells);
    const CompiledProperty formula(*this, job);
    formula->accept(info);
}

void ModelChecker::check(AbstractJob& job) {
    // A set-up that failed left nothing compiled to compile the query with.
    if (!system) setUp(NormalisationInfo(), luAllowed);
    NormalisationInfo info;
    collectConstants(job, info);
    run(info, job);
}

void ModelChecker::checkAll(const std::vector<AbstractJob*>& jobs) {
    if (!options.reuse()) {
        for (AbstractJob* job : jobs) check(*job);
        return;
    }
    if (!system) setUp(NormalisationInfo(), luAllowed);
    NormalisationInfo info;
    for (AbstractJob* job : jobs) collectConstants(*job, info);
    for (AbstractJob* job : jobs) run(info, *job);
}

void ModelChecker::run(const NormalisationInfo& info, AbstractJob& job) {
    currentJob = &job;
    job.setStatus(JobRunning);
    try {
        runSearch(job, info);
    } catch (const CompileError& error) {
        addModelError(*model, error);
        job.setStatus(JobError);
    } catch (const CannotEvaluateExpression& error) {
        addModelError(*model, error);
        job.setStatus(JobError);
    } catch (...) {
        job.setStatus(JobError);
        throw;
    }
}

void ModelChecker::runSearch(AbstractJob& job, const NormalisationInfo& info) {
    const int32_t kind = job.getPropertyKind();
    bool lu = false;
    if (kind == 0 || kind == 1) lu = !containsDeadlock(job.getProperty());
    setUp(info, lu);
    // Liveness and leads-to searches test every state for deadlock.
    if (kind >= 2 || containsDeadlock(job.getProperty())) useDiagrams();
    const CompiledProperty formula(*this, job);
    // The search that stays for later queries lets go of this one's formula
    // before the formula's code goes, however the search ends.
    struct Forget {
        ModelChecker& checker;
        ~Forget() {
            if (checker.reachability != nullptr) {
                checker.reachability->setProperty(pipeline::KEY_EXPRESSION, nullptr);
            }
        }
    } forget{*this};

    const int32_t r = options.representation;
    const int32_t k = options.normalisationKind;
    const bool underApproximation = r == 2 || r >= 4;
    const bool approximateExtrapolation = (differenceConstraints && nonZeroClockAssignments) ||
                                          (k == 3 && (!luAllowed || differenceConstraints)) ||
                                          (k == 2 && differenceConstraints);
    const bool overApproximation = r == 3 || approximateExtrapolation;
    if (underApproximation && approximateExtrapolation) {
        job.error(
            "Cannot use under-approximation for system with expressions over clock differences "
            "and non-zero assignments to clocks.");
        return;
    }

    bool found = false;
    int32_t first = -1;
    int32_t second = -1;
    // A search that met a difference constraint its normalisation did not
    // split along (DifferenceBoundLog) explored with a coarser split, and
    // perhaps smaller constants, than its discrete states call for. Both
    // only add valuations: the explored graph covers every run of the
    // network, so finding nothing, without an error, is the network's
    // answer. A witness of a reachability search is kept when it replays
    // exactly, whether or not the search passed by witnesses that do not:
    // a witness that replays is a run of the network. Any other answer,
    // and any error met after the log grew, is dropped (a reachability
    // search ends on such an error as on a stop, without raising it), and
    // the next search splits along everything met so far.
    // Past a growing search (below) that cannot keep its answer, the
    // dropped search's over-approximation is explored to its end
    // (surveyed), logging every bound it evaluates: a reachability search
    // from the second on goes on past what it cannot keep (the first
    // stops, as its successor often keeps a witness with little logged),
    // first looking on for a witness that replays while replaying costs
    // little, a liveness or leads-to search is followed by a survey of its
    // own. The next search then meets nothing new unless its finer split
    // reaches what the coarser one did not, so the number of searches does
    // not follow the number of values. Where every value of every bound
    // adds few constraints, the search after a dropped one takes them all
    // instead, which leaves nothing to meet.
    DifferenceBoundLog& evaluated = *system->differenceBounds();
    evaluated.clear();
    // Searches over representatives split along what they log renamed
    // every way a representative can rename it.
    evaluated.setSymmetry(symmetryReduces() ? &clockPermutations : nullptr);
    // Whatever searches the network without searching again takes every value.
    struct EveryValueAfterwards {
        DifferenceBoundLog& log;
        ~EveryValueAfterwards() { log.beginSearch(true); }
    } afterwards{evaluated};
    searches = 0;
    lossless = false;
    split = 0;
    bool everyValue = false;
    // Where every value would split too finely, a dropped search is
    // followed by one that grows its split as it logs, the bounds of a
    // successor's guards logged before the successor is extrapolated
    // (DifferenceBoundLog::beginGrowingSearch): a bound that follows the
    // discrete state is split along before a zone reaches it, and the
    // dropped search's over-approximation is not surveyed first. When none
    // of its extrapolations added a valuation, the growing search explored
    // zones of the network's own runs only, and its answer is the
    // network's, witness or not. Otherwise it is judged as any search from
    // the second on, surveyed past what it cannot keep. A reachability
    // search grows only after a second search that looked on for a witness
    // that replays (a split along every value met at once can cost far
    // more than replaying) and ended where it would have surveyed.
    const bool mayGrow = everyValueSplit > kSplitEveryValue && !underApproximation &&
                         !overApproximation && !symmetryReduces() && options.normalisationKind <= 1;
    bool growNext = false;
    bool grew = false;
    for (;;) {
        ++searches;
        const bool growing = growNext;
        growNext = false;
        if (growing) {
            grew = true;
            evaluated.beginGrowingSearch();
        } else {
            evaluated.beginSearch(everyValue);
        }
        bool failed = false;
        reachabilityOutcome = ReachabilityOutcome();
        try {
            switch (kind) {
                case 0:
                case 1:
                    // Where the next search may grow, this one looks on
                    // for a witness that replays and otherwise ends, as
                    // the first does, instead of surveying.
                    std::tie(found, first) =
                        checkReachability(job, formula.get(), !overApproximation, searches > 1,
                                          mayGrow && !grew && searches > 1);
                    failed = reachabilityOutcome.passedOverErrors;
                    break;
                case 2:
                case 3:
                    std::tie(found, first, second) = checkLiveness(job, formula.get());
                    failed = stoppedOnLoss;
                    break;
                default:
                    std::tie(found, first, second) = checkLeadsTo(job, formula.get());
                    failed = stoppedOnLoss;
                    break;
            }
        } catch (const CompileError&) {
            if (!evaluated.grewAfterRead()) throw;
            failed = true;
        } catch (const CannotEvaluateExpression&) {
            if (!evaluated.grewAfterRead()) throw;
            failed = true;
        }
        split = evaluated.splitSize();
        lossless = evaluated.lossless();
        if (!evaluated.grewAfterRead() || (!failed && !found)) break;
        // An over-approximating search answers "maybe" for what it finds;
        // a finer split may find nothing.
        if (!failed && reachabilityOutcome.replayed) break;
        // A liveness or leads-to search whose zones are the network's own.
        if (!failed && kind >= 2 && evaluated.lossless()) break;
        if (everyValueSplit <= kSplitEveryValue) {
            everyValue = true;
        } else if (mayGrow && !grew && (kind >= 2 || reachabilityOutcome.cut)) {
            growNext = true;
        } else if (kind >= 2 && !reachabilityOutcome.surveyed) {
            setUp(info, lu);
            ++searches;
            evaluated.beginSearch(false);
            survey(job);
        }
        setUp(info, lu);
    }

    // 0 holds as searched, 1 maybe, 2 does not hold as searched.
    int32_t verdict = found ? (overApproximation ? 1 : 0) : (underApproximation ? 1 : 2);
    if (kind == 0 || kind == 3 || kind == 4) verdict = 2 - verdict;

    if (found && !overApproximation && options.trace != 0 && traceStore) {
        job.setTraces(traceStore->createFullTrace(first), traceStore->createTrace(first, second));
    }
    job.setStatus(verdict == 0 ? JobHolds : verdict == 1 ? JobMaybe : JobFails);
}

SymbolicState* ModelChecker::initialState() {
    SymbolicState* initial = system->getInitialState();
    initial->traceId =
        traceStore ? traceStore->push(ConstEdgeArray(static_cast<Edge* const*>(nullptr)), -1) : -1;
    return initial;
}

std::tuple<bool, int32_t> ModelChecker::checkReachability(AbstractJob& job, TCTLExpression* formula,
                                                          bool replayWitness, bool goOn,
                                                          bool lookOnOnly) {
    std::unique_ptr<StopSink> sink;
    switch (options.trace) {
        case 0:
        case 1:
            sink = std::make_unique<StopSink>(reachability, infCostFunction);
            break;
        case 2:
        case 3:
            sink = std::make_unique<MinCostSink>(reachability, infCostFunction);
            break;
        default:
            throw Bug("Cannot handle the requested trace type.");
    }
    HeldState initial{initialState()};
    if (StatisticsCollector* statistics = job.getStatisticsCollector()) {
        reachability->setProperty(pipeline::KEY_STATISTICS, statistics);
    }
    reachability->connect(sink.get());
    reachability->setProperty(pipeline::KEY_JOB, &job);
    reachability->setProperty(pipeline::KEY_EXPRESSION, formula);
    const bool extrapolateLu = luAllowed && options.normalisationKind != 2;
    reachability->setProperty(pipeline::KEY_EXTRAPOLATE_LU, &extrapolateLu);
    reachability->allowSimulation(simulationAllowed);
    // The search stays for later queries; only this one judges its errors.
    struct Judged {
        ReachabilityFilter* search;
        ~Judged() { search->onUnsplitErrors(ReachabilityFilter::UnsplitErrors::Raise); }
    } judged{reachability};
    // An error the first search meets once its log grew ends it as a stop
    // does (raising costs the unwinding), the search counting as failed.
    reachability->onUnsplitErrors(goOn && !lookOnOnly ? ReachabilityFilter::UnsplitErrors::Survey
                                                      : ReachabilityFilter::UnsplitErrors::End);
    reachability->initialise();
    reachability->put(initial.state);

    SymbolicState* kept = sink->getState();
    const DifferenceBoundLog& evaluated = *system->differenceBounds();
    // A search from the second on whose witness does not replay looks on
    // for one that does, as long as the steps replayed stay within what the
    // search has expanded (and a few more, for a witness found early): any
    // witness that replays is a run of the network, whatever the search
    // passed by on its way. Past that budget,
    // or once an error is passed over, it goes on as a survey. Only the
    // plain sink stops at each state it keeps; the sinks of the shortest
    // and fastest traces have searched to the end already.
    const bool lookOn = goOn && replayWitness && options.trace <= 1;
    uint64_t replayedSteps = 0;
    bool unkept = false;
    bool toEnd = false;
    while (kept != nullptr && !reachability->passedOverErrors() && evaluated.grewAfterRead()) {
        // Judged before the search goes on, while the sink holds the state.
        if (replayWitness && witnessReplays(kept->getTraceId(), formula, replayedSteps)) {
            reachabilityOutcome.replayed = true;
            break;
        }
        unkept = true;
        if (lookOn && replayedSteps <= reachability->expandedCount() + kReplaySlack) {
            const uint64_t keeps = sink->keptCount();
            reachability->resume();
            if (sink->keptCount() != keeps) {
                kept = sink->getState();
                continue;
            }
            // Searched to the end without another witness: a survey.
            toEnd = !reachability->passedOverErrors();
        } else if (goOn && !lookOnOnly) {
            reachability->goOn();
        }
        break;
    }
    reachabilityOutcome.passedOverErrors = reachability->passedOverErrors();
    reachabilityOutcome.cut = lookOnOnly && !toEnd && !reachabilityOutcome.replayed &&
                              (unkept || reachability->passedOverErrors());
    reachabilityOutcome.surveyed = reachability->surveyed() || (unkept && lookOn);
    reachability->finish();
    if (reachabilityOutcome.replayed) return {true, kept->getTraceId()};
    if (reachabilityOutcome.surveyed) {
        // Whatever the sink kept last is dropped with the search.
        return {kept != nullptr, -1};
    }
    if (kept == nullptr) return {false, -1};
    return {true, kept->getTraceId()};
}

void ModelChecker::survey(AbstractJob& job) {
    // Nothing reaches the sink: the survey asks no query.
    struct Nothing : pipeline::Sink<SymbolicState> {
        bool put(SymbolicState*) override { return true; }
    } nothing;
    HeldState initial{system->getInitialState()};
    reachability->setProperty(pipeline::KEY_TRACESTORE, nullptr);
    reachability->connect(&nothing);
    reachability->setProperty(pipeline::KEY_JOB, &job);
    reachability->setProperty(pipeline::KEY_EXPRESSION, nullptr);
    const bool extrapolateLu = luAllowed && options.normalisationKind != 2;
    reachability->setProperty(pipeline::KEY_EXTRAPOLATE_LU, &extrapolateLu);
    reachability->allowSimulation(simulationAllowed);
    reachability->setSurvey(true);
    reachability->initialise();
    try {
        reachability->put(initial.state);
    } catch (const CompileError&) {
        // Raised before any expansion (the initial state's invariant): the
        // survey ends there. The search after it judges the error anew.
        return;
    } catch (const CannotEvaluateExpression&) {
        return;
    }
    reachability->finish();
}

std::tuple<bool, int32_t, int32_t> ModelChecker::checkLiveness(AbstractJob& job,
                                                               TCTLExpression* formula) {
    std::unique_ptr<LivenessChecker> checker(LivenessChecker::create(*configuration));
    return searchWitness(*checker, job, formula);
}

std::tuple<bool, int32_t, int32_t> ModelChecker::checkLeadsTo(AbstractJob& job,
                                                              TCTLExpression* formula) {
    std::unique_ptr<LeadsToChecker> checker(LeadsToChecker::create(reachability, *configuration));
    // Found: a counter-example, which run turns into the verdict "F".
    return searchWitness(*checker, job, formula);
}

std::tuple<bool, int32_t, int32_t> ModelChecker::searchWitness(
    pipeline::CompoundFilter<SymbolicState, WitnessPair>& checker, AbstractJob& job,
    TCTLExpression* formula) {
    TraceStopSink sink(&checker);
    HeldState initial{initialState()};
    // A growing search that has both logged after its first read and had
    // an extrapolation add a valuation can keep no witness: it stops, and
    // is dropped. So does any search told of an assignment out of range
    // once its log grew: the error would only unwind to the search loop,
    // which drops such a search, and the first exception a process raises
    // costs the unwinder's set-up, far more than a search of a few
    // thousand states.
    stoppedOnLoss = false;
    struct StopOnLoss final : EvaluationErrorPolicy {
        StopOnLoss(pipeline::Connectable* search, bool* stopped, DifferenceBoundLog& log)
            : search(search), stopped(stopped), log(log) {}
        ~StopOnLoss() {
            log.onLoss(nullptr, nullptr);
            search->setProperty(pipeline::KEY_ERROR_POLICY, nullptr);
        }
        bool passOver() override {
            if (!log.grewAfterRead()) return false;
            *stopped = true;
            search->setProperty(pipeline::KEY_STOP, nullptr);
            return true;
        }
        pipeline::Connectable* search;
        bool* stopped;
        DifferenceBoundLog& log;
    } stopOnLoss{&checker, &stoppedOnLoss, *system->differenceBounds()};
    if (stopOnLoss.log.growing()) {
        stopOnLoss.log.onLoss(
            [](void* context) {
                auto* stop = static_cast<StopOnLoss*>(context);
                *stop->stopped = true;
                stop->search->setProperty(pipeline::KEY_STOP, nullptr);
            },
            &stopOnLoss);
    }
    if (StatisticsCollector* statistics = job.getStatisticsCollector()) {
        checker.setProperty(pipeline::KEY_STATISTICS, statistics);
    }
    setProperties(&checker);
    // Only a reachability witness is replayed: without the trace option
    // these searches record nothing.
    if (ownTraceStore) checker.setProperty(pipeline::KEY_TRACESTORE, nullptr);
    checker.connect(&sink);
    checker.setProperty(pipeline::KEY_JOB, &job);
    checker.setProperty(pipeline::KEY_EXPRESSION, formula);
    const bool extrapolateLu = false;
    checker.setProperty(pipeline::KEY_EXTRAPOLATE_LU, &extrapolateLu);
    checker.setProperty(pipeline::KEY_ERROR_POLICY,
                        static_cast<EvaluationErrorPolicy*>(&stopOnLoss));
    checker.initialise();
    checker.put(initial.state);
    checker.finish();
    return {sink.isFound(), sink.getFirst(), sink.getSecond()};
}
