// Clock constants of formulas and networks, and the filters built on them:
// extrapolation that respects difference constraints, the per-location
// analyses, and active clock reduction.

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <type_traits>
#include <vector>

#include "dbm/extrapolation.h"
#include "dbm/free_clock.h"
#include "dbm/max_constants.h"
#include "dbm/unconstrained.h"
#include "tests/verifier/filters/pipeline_fixture.h"
#include "verifier/filters/active_clock_reduction_filter.h"
#include "verifier/filters/basic_norm_filter.h"
#include "verifier/filters/difference_constraints.h"
#include "verifier/filters/local_normalisation_filter.h"
#include "verifier/filters/lu_local_normalisation_filter.h"
#include "verifier/filters/normalisation_filter.h"
#include "verifier/filters/normalisation_info.h"
#include "verifier/filters/split_filter.h"
#include "verifier/model/difference_bound_log.h"

namespace {

using namespace filtertest;

constexpr int32_t none = dbm_no_max_constant;

// x_i - x_j < bound (strict) or <= bound with the possible clocks and the
// bound's range as the compiler gives them: an empty set is the reference
// clock.
TCTLExpressionRef compiled(std::set<int32_t> first, std::set<int32_t> second, int32_t low,
                           int32_t high, bool strict) {
    const int32_t i = first.empty() ? 0 : *first.begin();
    const int32_t j = second.empty() ? 0 : *second.begin();
    return TCTLExpressionRef(new ClockExpr(ClockConstraint(constant(i), constant(j), constant(low),
                                                           strict, first, second, low, high)));
}

using Triple = NormalisationInfo::Difference;

class Normalisation : public FilterTest {
  protected:
    // A formula and the constants and difference constraints it gives.
    struct Case {
        const char* what;
        TCTLExpressionRef formula;
        std::vector<int32_t> lower, upper;
        std::vector<Triple> differences;
    };
    static void expectCollected(const Case& k) {
        const NormalisationInfo info = infoOf(k.formula);
        EXPECT_EQ(info.getLower(), k.lower) << k.what;
        EXPECT_EQ(info.getUpper(), k.upper) << k.what;
        // Counted first: a wrong range could list a billion of them.
        if (info.getDifferences().size() != k.differences.size()) {
            ADD_FAILURE() << k.what << ": " << info.getDifferences().size() << " differences";
            return;
        }
        std::vector<Triple> differences;
        info.getDifferences().forEach([&](const Triple& t) { differences.push_back(t); });
        EXPECT_EQ(differences, k.differences) << k.what;
    }
    static NormalisationInfo infoOf(const TCTLExpressionRef& formula) {
        NormalisationInfo info;
        formula->accept(info);
        return info;
    }
};

TEST_F(Normalisation, InfoCollectsBoundsAndDifferenceConstraints) {
    const Case cases[] = {
        {"nothing", data(constant(1)), {0, none, none}, {0, none, none}, {}},
        {"x > 3", compiled({}, {1}, -3, -3, true), {0, 3, none}, {0, none, none}, {}},
        {"x <= 5", compiled({1}, {}, 5, 5, false), {0, none, none}, {0, 5, none}, {}},
        {"x - y <= 2",
         compiled({1}, {2}, 2, 2, false),
         {0, 2, none},
         {0, 2, none},
         {{1, 2, dbm_le(2)}}},
        {"x - y < 0",
         compiled({1}, {2}, 0, 0, true),
         {0, 0, 0},
         {0, 0, 0},
         {{1, 2, dbm_lt(0)}, {2, 1, dbm_le(0)}}},
        {"x - y <= -2",
         compiled({1}, {2}, -2, -2, false),
         {0, none, 2},
         {0, none, 2},
         {{2, 1, dbm_lt(2)}}},
        {"x - y <= [1, 3]",
         compiled({1}, {2}, 1, 3, false),
         {0, 3, none},
         {0, 3, none},
         {{1, 2, dbm_le(1)}, {1, 2, dbm_le(2)}, {1, 2, dbm_le(3)}}},
        {"{x, y} - 0 < 4", compiled({1, 2}, {}, 4, 4, true), {0, none, none}, {0, 4, 4}, {}},
        {"y - {x, y} < 1: a clock against itself counts too",
         compiled({2}, {1, 2}, 1, 1, true),
         {0, none, 1},
         {0, none, 1},
         {{2, 1, dbm_lt(1)}, {2, 2, dbm_lt(1)}}},
    };
    for (const Case& k : cases) expectCollected(k);
}

// A bound's values may reach beyond what a clock may be compared with;
// evaluating such a bound is refused. With three clocks the largest bound
// is 2^28 - 1; with six, (2^29 - 1) / 5. No constant goes beyond it, and
// a difference constraint only keeps the constants that can be met (the
// count comes first: the whole range would be a billion).
TEST_F(Normalisation, ConstantsStopAtTheLargestBoundThatCanBeEvaluated) {
    constexpr int32_t largest = (1 << 28) - 1;
    constexpr int32_t beyond = 2000000000;
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        {"x <= [0, 2e9]",
         compiled({1}, {}, 0, beyond, false),
         {0, none, none},
         {0, largest, none},
         {}},
        {"0 - x < [-2^31, -3]",
         compiled({}, {1}, lowest, -3, true),
         {0, largest, none},
         {0, none, none},
         {}},
        {"x - y <= [2^28 - 2, 2e9]",
         compiled({1}, {2}, largest - 1, beyond, false),
         {0, largest, none},
         {0, largest, none},
         {{1, 2, dbm_le(largest - 1)}, {1, 2, dbm_le(largest)}}},
        {"x - y < [-2e9, 1 - 2^28]",
         compiled({1}, {2}, -beyond, 1 - largest, true),
         {0, none, largest},
         {0, none, largest},
         {{2, 1, dbm_le(largest - 1)}, {2, 1, dbm_le(largest)}}},
    };
    for (const Case& k : cases) expectCollected(k);

    // Made with three clocks, merged into an info of six.
    const NormalisationInfo three = infoOf(compiled({1}, {}, 0, beyond, false));
    for (const char* name : {"z1", "z2", "z3"}) ClockInfo::add(name);
    NormalisationInfo six;
    six.merge(three);
    EXPECT_EQ(six.getUpper()[1], ((1 << 29) - 1) / 5);
}

TEST_F(Normalisation, InfosCompareMergeAndPrint) {
    const TCTLExpressionRef upper = compiled({1}, {}, 5, 5, false);
    NormalisationInfo a = infoOf(upper);
    NormalisationInfo b = infoOf(upper);
    EXPECT_TRUE(a == b);
    compiled({1}, {2}, 2, 2, false)->accept(b);
    EXPECT_TRUE(a != b);

    a.getLower()[0] = 7;
    a.merge(b);
    EXPECT_EQ(a.getLower(), (std::vector<int32_t>{7, 2, none}));  // entry 0 untouched
    EXPECT_EQ(a.getUpper(), (std::vector<int32_t>{0, 5, none}));  // never lowered
    EXPECT_EQ(a.getDifferences().size(), 1u);

    std::ostringstream text;
    text << infoOf(upper);
    EXPECT_EQ(text.str(),
              "Maximum lower bounds: 0 -1073741823 -1073741823 \n"
              "Maximum upper bounds: 0 5 -1073741823 \n"
              "Difference constraints: \n");
    std::ostringstream differences;
    differences << infoOf(compiled({1}, {2}, 0, 0, true));
    EXPECT_NE(differences.str().find("Difference constraints: x-y<0 y-x<=0 \n"), std::string::npos);

    ClockInfo::clear();
    EXPECT_EQ(NormalisationInfo().getLower(), std::vector<int32_t>{0});
}

// One process, location A (invariant x <= 10) looping on itself; y is
// compared with nothing in the model.
class NormalisationFilters : public Normalisation {
  protected:
    // The comparison as a guard that records into the log.
    static TCTLExpressionRef loggedBy(const std::shared_ptr<DifferenceBoundLog>& log,
                                      ClockConstraint constraint) {
        constraint.log = log;
        return TCTLExpressionRef(new ClockExpr(std::move(constraint)));
    }
    base::Ref<System> loop(TCTLExpressionRef guard = {}) {
        NetworkBuilder builder(1);
        Process* p = builder.process("P", 1);
        Location* a = builder.location(p, 0, "A", clocks({constraint(1, 0, 10, false)}));
        builder.edge(p, a, a, guard);
        return builder.finish();
    }
    // A state of the system with x - y in [low, high], x <= 10.
    static SymbolicState* differing(System& system, int32_t low, int32_t high) {
        SymbolicState* s = system.getInitialState();
        dbm_init_unconstrained(region::matrix(s->zone), region::dimension(s->zone));
        restrict(s, 1, 0, 10);
        restrict(s, 2, 0, 20);
        restrict(s, 1, 2, high);
        restrict(s, 2, 1, -low);
        return s;
    }
};

TEST_F(NormalisationFilters, DifferenceConstraintsSplitZonesAndSurviveExtrapolation) {
    base::Ref<System> system = loop();
    struct Case {
        bool withDifference;  // the query compares x - y < 3
        int32_t low, high;
        size_t chain, passed;
    };
    const Case cases[] = {
        {false, 1, 5, 2, 1},
        {true, 1, 5, 3, 2},
        {true, 0, 2, 3, 1},
    };
    for (const Case& k : cases) {
        NormalisationInfo query;
        if (k.withDifference) compiled({1}, {2}, 3, 3, true)->accept(query);
        PairRecorder out(true);
        NormalisationFilter filter;
        filter.connect(&out);
        filter.setProperty(pipeline::KEY_SYSTEM, system.get());
        filter.setProperty(pipeline::KEY_EXPRESSION_INFO, &query);
        filter.initialise();
        filter.initialise();  // again: the chain is replaced, not doubled
        EXPECT_EQ(filter.chainLength(), k.chain);
        SuccessorPair item(differing(*system, k.low, k.high), ConstEdgeArray::empty);
        EXPECT_TRUE(filter.put(&item));
        ASSERT_EQ(out.states.size(), k.passed);
        if (k.withDifference && k.passed == 2) {
            // x - y < 3, then x - y >= 3; y is freed by active clock
            // reduction unless the query mentions it.
            EXPECT_EQ(entry(*out.states[0], 1, 2), dbm_lt(3));
            EXPECT_EQ(entry(*out.states[1], 2, 1), dbm_le(-3));
        }
        if (!k.withDifference) {
            EXPECT_EQ(entry(*out.states[0], 2, 0), dbm_infinity);  // y is inactive
        }
    }
}

TEST_F(NormalisationFilters, BasicExtrapolationKeepsTheSideOfADifferenceConstraint) {
    // The model tests x - y < 3 itself; x is compared with 10 and y with 0.
    base::Ref<System> system = loop(compiled({1}, {2}, 3, 3, true));
    NormalisationInfo query;
    PairRecorder out(true);
    NormalisationFilter filter;
    filter.connect(&out);
    filter.setProperty(pipeline::KEY_SYSTEM, system.get());
    filter.setProperty(pipeline::KEY_EXPRESSION_INFO, &query);
    filter.initialise();
    // x - y in [1, 2] with y in [5, 8]: extrapolating y alone would lose
    // x - y < 3.
    SymbolicState* s = differing(*system, 1, 2);
    restrict(s, 0, 2, -5);
    restrict(s, 2, 0, 8);
    SuccessorPair item(s, ConstEdgeArray::empty);
    filter.put(&item);
    ASSERT_EQ(out.states.size(), 1u);
    EXPECT_LE(entry(*out.states[0], 1, 2), dbm_lt(3));
}

// A comparison of two clocks whose bound has more than one value splits, in
// a search whose answer is judged by what it logs, only along the values the
// search has met: none before the guard is evaluated, then the one it was
// evaluated with, however narrow the bound. A search that does not judge
// its answer so splits along every value. A bound of a single value, and a
// bound of a single clock, are split along as always and never logged.
TEST_F(NormalisationFilters, ABoundWithMoreThanOneValueSplitsAlongTheValuesMet) {
    constexpr int32_t wide = 1000000;
    VariableInfo::ordinary().add("v", -wide, wide, 3);
    NetworkBuilder builder(1);
    const std::shared_ptr<DifferenceBoundLog> log = builder.system->differenceBounds();
    auto logged = [&log](ClockConstraint c) { return loggedBy(log, std::move(c)); };
    const ExpressionRef v(new VariableValue(0));
    // x - y < v, x - y <= v with v in [1, 3], x <= v, and x - y <= 2 read
    // from v.
    const TCTLExpressionRef guards[] = {
        logged(ClockConstraint(constant(1), constant(2), v, true, {1}, {2}, -wide, wide)),
        logged(ClockConstraint(constant(1), constant(2), v, false, {1}, {2}, 1, 3)),
        logged(ClockConstraint(constant(1), constant(0), v, false, {1}, {}, -wide, wide)),
        logged(ClockConstraint(constant(1), constant(2), constant(2), false, {1}, {2}, 2, 2)),
    };
    Process* p = builder.process("P", 1);
    Location* a = builder.location(p, 0, "A", clocks({constraint(1, 0, 10, false)}));
    std::vector<Edge*> edges;
    for (const TCTLExpressionRef& guard : guards) edges.push_back(builder.edge(p, a, a, guard));
    base::Ref<System> system = builder.finish();

    NormalisationInfo none;
    PairRecorder out(true);
    NormalisationFilter filter;
    filter.connect(&out);
    filter.setProperty(pipeline::KEY_SYSTEM, system.get());
    filter.setProperty(pipeline::KEY_EXPRESSION_INFO, &none);
    // Every value of the bounds: 2 * (2 * 10^6 + 1) and the three of [1, 3],
    // among which x - y <= 2.
    filter.initialise();
    EXPECT_EQ(filter.differenceCount(), 4000005u);

    // x - y in [1, 5] is split at 2 by the bound of one value alone.
    log->beginSearch(false);
    filter.initialise();
    EXPECT_EQ(filter.differenceCount(), 1u);
    EXPECT_EQ(log->splitSize(), 1u);
    SuccessorPair first(differing(*system, 1, 5), ConstEdgeArray::empty);
    filter.put(&first);
    EXPECT_EQ(out.states.size(), 2u);
    SymbolicState* s = system->getInitialState();
    for (Edge* edge : edges) EXPECT_TRUE(edge->constrainGuard(*s));
    EXPECT_EQ(log->entries(),
              (std::vector<DifferenceBoundLog::Entry>{{1, 2, dbm_lt(3)}, {1, 2, dbm_le(3)}}));
    EXPECT_TRUE(log->grewAfterRead());
    for (Edge* edge : edges) edge->constrainGuard(*s);
    EXPECT_EQ(log->size(), 2u);
    SymbolicState::release(s);

    // The next search also splits x - y < 3, x - y = 3 and x - y > 3.
    log->beginSearch(false);
    EXPECT_FALSE(log->grewAfterRead());
    filter.initialise();
    EXPECT_EQ(filter.differenceCount(), 3u);
    EXPECT_EQ(log->splitSize(), 3u);
    out.clear();
    SuccessorPair second(differing(*system, 1, 5), ConstEdgeArray::empty);
    filter.put(&second);
    EXPECT_EQ(out.states.size(), 4u);
    EXPECT_FALSE(log->grewAfterRead());

    // A search that takes every value logs nothing.
    log->clear();
    log->beginSearch(true);
    filter.initialise();
    s = system->getInitialState();
    edges[0]->constrainGuard(*s);
    edges[1]->constrainGuard(*s);
    SymbolicState::release(s);
    EXPECT_EQ(log->size(), 0u);
}

// In a growing search the normalisation logs the bounds of the guards
// leaving a state before it extrapolates the state, and splits along them
// at once: x - y <= v with v = 3 splits x - y in [1, 5] at 3 although no
// guard was evaluated yet. A later entry is taken in before the next
// state, as if it had been read at the start.
TEST_F(NormalisationFilters, AGrowingSearchSplitsAlongAStatesGuardsBeforeItExtrapolates) {
    constexpr int32_t wide = 1000000;
    VariableInfo::ordinary().add("v", -wide, wide, 3);
    NetworkBuilder builder(1);
    const std::shared_ptr<DifferenceBoundLog> log = builder.system->differenceBounds();
    ClockConstraint guard(constant(1), constant(2), ExpressionRef(new VariableValue(0)), false,
                          {1}, {2}, -wide, wide);
    guard.log = log;
    Process* p = builder.process("P", 1);
    Location* a = builder.location(p, 0, "A", clocks({constraint(1, 0, 10, false)}));
    builder.edge(p, a, a, TCTLExpressionRef(new ClockExpr(guard)));
    base::Ref<System> system = builder.finish();

    NormalisationInfo none;
    PairRecorder out(true);
    NormalisationFilter filter;
    filter.connect(&out);
    filter.setProperty(pipeline::KEY_SYSTEM, system.get());
    filter.setProperty(pipeline::KEY_EXPRESSION_INFO, &none);
    log->clear();
    log->beginGrowingSearch();
    filter.initialise();
    EXPECT_EQ(filter.differenceCount(), 0u);
    EXPECT_TRUE(log->lossless());

    SuccessorPair first(differing(*system, 1, 5), ConstEdgeArray::empty);
    filter.put(&first);
    EXPECT_EQ(log->entries(), (std::vector<DifferenceBoundLog::Entry>{{1, 2, dbm_le(3)}}));
    ASSERT_EQ(out.states.size(), 2u);
    EXPECT_EQ(entry(*out.states[0], 1, 2), dbm_le(3));
    EXPECT_EQ(entry(*out.states[1], 2, 1), dbm_lt(-3));
    EXPECT_TRUE(log->grewAfterRead());
    // y, compared with nothing, is freed: the extrapolation added valuations.
    EXPECT_FALSE(log->lossless());

    // x - y < 2, logged by whatever evaluated it, splits the next state too.
    log->record(1, 2, 2, true);
    out.clear();
    SuccessorPair second(differing(*system, 1, 5), ConstEdgeArray::empty);
    filter.put(&second);
    EXPECT_EQ(out.states.size(), 3u);
    EXPECT_EQ(log->size(), 2u);
}

// The extrapolation of a growing search tells the log of the first zone it
// adds a valuation to, and the log calls the search's handler once it has
// also grown after its first read, in either order; nothing else does.
TEST_F(NormalisationFilters, AGrowingSearchIsToldOfTheFirstValuationItsExtrapolationAdds) {
    base::Ref<System> system = loop();
    NormalisationInfo info;
    compiled({1}, {2}, 3, 3, true)->accept(info);
    compiled({1}, {}, 10, 10, false)->accept(info);
    compiled({2}, {}, 20, 20, false)->accept(info);
    for (const bool lossFirst : {true, false}) {
        SCOPED_TRACE(lossFirst ? "loss first" : "log first");
        DifferenceBoundLog log;
        int calls = 0;
        log.beginGrowingSearch();
        log.onLoss([](void* count) { ++*static_cast<int*>(count); }, &calls);
        log.markRead(0);
        PairRecorder out(true);
        BasicNormFilter basic(info, &out);
        basic.watchLoss(&log);
        // Within every constant: the zone stays as it is.
        SuccessorPair within(differing(*system, 1, 2), ConstEdgeArray::empty);
        basic.put(&within);
        EXPECT_TRUE(log.lossless());
        if (!lossFirst) log.record(1, 2, 7, false);
        EXPECT_EQ(calls, 0);
        // x in [12, 14], y in [11, 12]: x is beyond its constant 10.
        SymbolicState* beyond = system->getInitialState();
        dbm_init_unconstrained(region::matrix(beyond->zone), region::dimension(beyond->zone));
        restrict(beyond, 1, 0, 14);
        restrict(beyond, 0, 1, -12);
        restrict(beyond, 2, 0, 12);
        restrict(beyond, 0, 2, -11);
        SuccessorPair lost(beyond, ConstEdgeArray::empty);
        basic.put(&lost);
        EXPECT_FALSE(log.lossless());
        EXPECT_EQ(calls, lossFirst ? 0 : 1);
        log.record(1, 2, 8, false);
        log.record(1, 2, 9, false);
        EXPECT_EQ(calls, 1);
        log.beginSearch(false);
        EXPECT_FALSE(log.lossless());
    }
}

// The split filter and the extrapolation hand on exactly what one splitter
// per difference constraint, and one recorded side per constraint, would:
// the same zones in the same order. Random constraint sets over three clocks,
// with ranges of bounds, meet random zones.
class DifferenceSplitting : public NormalisationFilters {
  protected:
    using Matrix = std::vector<dbm_bound_t>;

    // One splitter per triple, the last of the set order first.
    static void splitOneByOne(const std::vector<Triple>& triples, std::size_t next, Matrix zone,
                              uint32_t n, std::vector<Matrix>& out) {
        for (; next < triples.size(); ++next) {
            const Triple& t = triples[triples.size() - 1 - next];
            if (zone[t.i * n + t.j] > t.bound && zone[t.j * n + t.i] > 1 - t.bound) break;
        }
        if (next == triples.size()) {
            out.push_back(zone);
            return;
        }
        const Triple& t = triples[triples.size() - 1 - next];
        Matrix complement = zone;
        dbm_constrain(zone.data(), n, t.i, t.j, t.bound);
        splitOneByOne(triples, next + 1, zone, n, out);
        dbm_constrain(complement.data(), n, t.j, t.i, 1 - t.bound);
        splitOneByOne(triples, next + 1, complement, n, out);
    }

    static Matrix matrixOf(const SymbolicState& s) {
        const uint32_t n = region::dimension(s.zone);
        const dbm_bound_t* d = region::matrix(s.zone);
        return Matrix(d, d + n * n);
    }
};

// The splitter keeps pointers into its own copy of the constraints: a copy
// of it would read the original's.
static_assert(!std::is_copy_constructible_v<SplitFilter> &&
              !std::is_copy_assignable_v<SplitFilter>);

TEST_F(DifferenceSplitting, PartsAndExtrapolationMatchOneSplitterPerConstraint) {
    ClockInfo::add("z");
    base::Ref<System> system = loop();
    std::mt19937 random(12);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::size_t splits = 0;
    for (int round = 0; round < 300; ++round) {
        NormalisationInfo info;
        for (int c = pick(1, 4); c > 0; --c) {
            const int32_t i = pick(1, 3);
            const int32_t j = 1 + (i + pick(0, 1)) % 3;
            const int32_t low = pick(-6, 6);
            compiled({i}, {j}, low, low + pick(0, 4), pick(0, 1) == 1)->accept(info);
        }
        std::vector<Triple> triples;
        info.getDifferences().forEach([&](const Triple& t) { triples.push_back(t); });

        SymbolicState* s = system->getInitialState();
        const uint32_t n = region::dimension(s->zone);
        dbm_init_unconstrained(region::matrix(s->zone), n);
        for (int c = pick(0, 5); c > 0; --c) {
            const uint32_t i = static_cast<uint32_t>(pick(0, 3));
            const uint32_t j = (i + static_cast<uint32_t>(pick(1, 3))) % 4;
            if (!restrict(s, i, j, pick(-8, 12), pick(0, 1) == 1)) break;
        }
        if (region::isEmpty(s->zone)) {
            SymbolicState::release(s);
            continue;
        }

        std::vector<Matrix> expected;
        splitOneByOne(triples, 0, matrixOf(*s), n, expected);
        splits += expected.size() - 1;
        PairRecorder parts(true);
        SplitFilter split(info.getDifferences(), &parts);
        SuccessorPair item(s, ConstEdgeArray::empty);
        EXPECT_TRUE(split.put(&item));
        ASSERT_EQ(parts.states.size(), expected.size()) << "round " << round;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(matrixOf(*parts.states[k]), expected[k]) << "round " << round;
        }

        // Each part keeps the side of every constraint through the
        // extrapolation, as if the sides were recorded one by one.
        PairRecorder extrapolated(false);
        BasicNormFilter basic(info, &extrapolated);
        for (SymbolicState* part : parts.states) {
            Matrix zone = matrixOf(*part);
            std::vector<dbm_constraint_t> sides;
            for (const Triple& t : triples) {
                if (zone[t.i * n + t.j] <= t.bound || zone[t.j * n + t.i] > 1 - t.bound) {
                    sides.push_back({t.i, t.j, t.bound});
                } else {
                    sides.push_back({t.j, t.i, 1 - t.bound});
                }
            }
            dbm_extrapolate_max(zone.data(), n, basic.getMaxConstants().data());
            for (const dbm_constraint_t& side : sides) {
                dbm_constrain(zone.data(), n, side.i, side.j, side.bound);
            }
            SuccessorPair next(part, ConstEdgeArray::empty);
            basic.put(&next);
            EXPECT_EQ(matrixOf(*extrapolated.states.back()), zone) << "round " << round;
        }
    }
    EXPECT_GT(splits, 100u);
}

// Constraints taken in one by one (a growing search) split and extrapolate
// as the same constraints given at the start: random entries over three
// clocks, half given, half taken in, meet random zones.
TEST_F(DifferenceSplitting, ConstraintsTakenInActAsConstraintsGivenAtTheStart) {
    ClockInfo::add("z");
    base::Ref<System> system = loop();
    std::mt19937 random(47);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::size_t parts = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<DifferenceBoundLog::Entry> entries;
        for (int c = pick(1, 6); c > 0; --c) {
            const auto i = static_cast<uint32_t>(pick(1, 3));
            const uint32_t j = 1 + (i + static_cast<uint32_t>(pick(0, 1))) % 3;
            entries.push_back({i, j, dbm_bound(pick(-6, 6), pick(0, 1) == 1)});
        }
        const std::size_t given = static_cast<std::size_t>(pick(0, static_cast<int>(entries.size())));
        NormalisationInfo start;
        NormalisationInfo all;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            if (k < given) start.addEvaluated(entries[k]);
            all.addEvaluated(entries[k]);
        }
        PairRecorder grown(true);
        BasicNormFilter growingBasic(start, &grown);
        SplitFilter growingSplit(start.getDifferences(), &growingBasic);
        // The same with one store of constraints, the extrapolation's, that
        // the split reads.
        PairRecorder sharing(true);
        BasicNormFilter sharedBasic(start, &sharing);
        SplitFilter sharedSplit(&sharedBasic.differences(), &sharedBasic);
        for (std::size_t k = given; k < entries.size(); ++k) {
            growingBasic.absorb(entries[k]);
            growingSplit.absorb(entries[k]);
            sharedBasic.absorb(entries[k]);
            sharedSplit.absorb(entries[k]);
        }
        EXPECT_EQ(growingBasic.getMaxConstants(),
                  BasicNormFilter(all, nullptr).getMaxConstants()) << "round " << round;
        EXPECT_EQ(sharedBasic.differences(), all.getDifferences()) << "round " << round;
        PairRecorder fixed(true);
        BasicNormFilter fixedBasic(all, &fixed);
        SplitFilter fixedSplit(all.getDifferences(), &fixedBasic);

        SymbolicState* s = system->getInitialState();
        const uint32_t n = region::dimension(s->zone);
        dbm_init_unconstrained(region::matrix(s->zone), n);
        for (int c = pick(0, 5); c > 0; --c) {
            const uint32_t i = static_cast<uint32_t>(pick(0, 3));
            const uint32_t j = (i + static_cast<uint32_t>(pick(1, 3))) % 4;
            if (!restrict(s, i, j, pick(-8, 12), pick(0, 1) == 1)) break;
        }
        if (region::isEmpty(s->zone)) {
            SymbolicState::release(s);
            continue;
        }
        SuccessorPair copy(SymbolicState::clone(s), ConstEdgeArray::empty);
        SuccessorPair shared(SymbolicState::clone(s), ConstEdgeArray::empty);
        SuccessorPair item(s, ConstEdgeArray::empty);
        growingSplit.put(&item);
        sharedSplit.put(&shared);
        fixedSplit.put(&copy);
        ASSERT_EQ(grown.states.size(), fixed.states.size()) << "round " << round;
        ASSERT_EQ(sharing.states.size(), fixed.states.size()) << "round " << round;
        for (std::size_t k = 0; k < fixed.states.size(); ++k) {
            EXPECT_EQ(matrixOf(*grown.states[k]), matrixOf(*fixed.states[k])) << "round " << round;
            EXPECT_EQ(matrixOf(*sharing.states[k]), matrixOf(*fixed.states[k]))
                << "round " << round;
        }
        parts += fixed.states.size();
    }
    EXPECT_GT(parts, 400u);
}

// The runs of a pair's bounds hold exactly the constants added, whether a
// bound comes value by value upwards (a run extended in place), downwards (a
// run moved), or in ranges that overlap, touch or bridge runs: against a set
// of every constant added, also for the nearest bound below and above.
TEST(DifferenceConstraintRuns, HoldExactlyTheConstantsAdded) {
    std::mt19937 random(4747);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 400; ++round) {
        DifferenceConstraints::Bounds bounds;
        std::set<int64_t> oracle;  // encoded bounds
        const int shape = round % 3;
        int next = pick(-20, 20);
        for (int k = pick(1, 30); k > 0; --k) {
            int64_t low;
            int64_t high;
            if (shape == 0) {
                low = high = next++;
            } else if (shape == 1) {
                low = high = next--;
            } else {
                low = pick(-30, 30);
                high = low + pick(-1, 6);
            }
            const bool strict = pick(0, 1) == 1;
            bounds.add(low, high, strict);
            for (int64_t c = low; c <= high; ++c) oracle.insert(2 * c + (strict ? 0 : 1));
        }
        ASSERT_EQ(bounds.count(), oracle.size()) << "round " << round;
        std::vector<int64_t> held;
        bounds.forEach([&](dbm_bound_t b) { held.push_back(b); });
        ASSERT_EQ(held, std::vector<int64_t>(oracle.begin(), oracle.end())) << "round " << round;
        for (int64_t limit = -70; limit <= 70; ++limit) {
            auto above = oracle.upper_bound(limit);
            auto below = oracle.lower_bound(limit);
            const auto smallest = bounds.smallestAbove(limit);
            const auto largest = bounds.largestBelow(limit);
            ASSERT_EQ(smallest.has_value(), above != oracle.end()) << round << " " << limit;
            if (smallest) {
                ASSERT_EQ(*smallest, *above) << round << " " << limit;
            }
            ASSERT_EQ(largest.has_value(), below != oracle.begin()) << round << " " << limit;
            if (largest) {
                ASSERT_EQ(*largest, *std::prev(below)) << round << " " << limit;
            }
        }
    }
}

TEST_F(DifferenceSplitting, WideBoundRangesCostTheSplitsTheyMake) {
    // x - y < v for v in [-10^8, 10^8]: a zone with x - y in [2, 5] is split
    // at 3, 4 and 5 only, and the 4 * 10^8 triples are held as two runs.
    base::Ref<System> system = loop();
    NormalisationInfo info;
    compiled({1}, {2}, -100000000, 100000000, true)->accept(info);
    EXPECT_EQ(info.getDifferences().size(), 400000002u);
    PairRecorder parts(true);
    SplitFilter split(info.getDifferences(), &parts);
    SuccessorPair item(differing(*system, 2, 5), ConstEdgeArray::empty);
    split.put(&item);
    // The complements y - x <= -v come last in the set order, so split
    // first: x - y in [5, 5], [4, 5), [3, 4), [2, 3).
    ASSERT_EQ(parts.states.size(), 4u);
    EXPECT_EQ(entry(*parts.states[0], 2, 1), dbm_le(-5));
    EXPECT_EQ(entry(*parts.states[3], 1, 2), dbm_lt(3));

    // With x free (reset before it is read again), x - y meets every bound
    // above -8: the part stays whole along such a wide pair, also through
    // the extrapolation, but is split along a narrow one.
    struct Case {
        int32_t low, high;
        size_t parts;
    };
    for (const Case& k : {Case{-100000000, 100000000, 1}, Case{-2, 2, 6}}) {
        NormalisationInfo range;
        compiled({1}, {2}, k.low, k.high, true)->accept(range);
        PairRecorder out(true);
        BasicNormFilter basic(range, &out);
        SplitFilter wide(range.getDifferences(), &basic);
        SymbolicState* s = differing(*system, 2, 5);
        dbm_free_clock(region::matrix(s->zone), region::dimension(s->zone), 1);
        SuccessorPair free(s, ConstEdgeArray::empty);
        wide.put(&free);
        ASSERT_EQ(out.states.size(), k.parts) << k.high;
        if (k.parts == 1) {
            EXPECT_EQ(entry(*out.states[0], 1, 2), dbm_infinity);
            EXPECT_EQ(entry(*out.states[0], 2, 1), dbm_le(8));
        }
    }
}

TEST_F(NormalisationFilters, LocalConstantsFlowBackAlongEdgesThatKeepTheClock) {
    // A --(x := 0)--> B, A --> C; B tests x >= 7, C tests x <= 4 and y >= 9.
    NetworkBuilder builder(3);
    Process* p = builder.process("P", 3);
    Location* a = builder.location(p, 0, "A");
    Location* b = builder.location(p, 1, "B");
    Location* c = builder.location(p, 2, "C");
    Edge* reset = builder.edge(p, a, b, {}, 0, ExpressionRef(new ResetClock(1, 0)));
    reset->setClockSets({}, {1});
    builder.edge(p, a, c);
    builder.edge(p, b, b, compiled({}, {1}, -7, -7, false));
    builder.edge(p, c, c, clocks({constraint(1, 0, 4, false)}));
    builder.edge(p, c, c, compiled({}, {2}, -9, -9, false));
    base::Ref<System> system = builder.finish();
    NormalisationInfo query;

    LocalNormalisationFilter local;
    local.setProperty(pipeline::KEY_SYSTEM, system.get());
    local.setProperty(pipeline::KEY_EXPRESSION_INFO, &query);
    local.initialise();
    EXPECT_EQ(local.bounds(0, 1), (std::vector<int32_t>{0, 7, none}));
    EXPECT_EQ(local.bounds(0, 2), (std::vector<int32_t>{0, 4, 9}));
    EXPECT_EQ(local.bounds(0, 0), (std::vector<int32_t>{0, 4, 9}));  // not 7: reset on the way

    for (bool lowerUpper : {true, false}) {
        LULocalNormalisationFilter lu;
        lu.setProperty(pipeline::KEY_SYSTEM, system.get());
        lu.setProperty(pipeline::KEY_EXPRESSION_INFO, &query);
        lu.setProperty(pipeline::KEY_EXTRAPOLATE_LU, &lowerUpper);
        lu.initialise();
        std::vector<std::vector<int32_t>> triples;
        for (const auto& t : lu.triples(static_cast<uint32_t>(a->globalIndex))) {
            triples.push_back({static_cast<int32_t>(t.clock), t.lower, t.upper});
        }
        const std::vector<std::vector<int32_t>> expected =
            lowerUpper ? std::vector<std::vector<int32_t>>{{1, none, 4}, {2, 9, none}}
                       : std::vector<std::vector<int32_t>>{{1, 4, 4}, {2, 9, 9}};
        EXPECT_EQ(triples, expected) << "lower/upper " << lowerUpper;
    }
}

TEST_F(NormalisationFilters, UnderPrioritiesEveryConstantBoundsBothWays) {
    // A --> B, A tests x >= 7 and y <= 2. A higher edge's x >= 7 blocks a
    // lower one where x < 7, so with priorities 7 is also an upper bound of
    // x (and 2 a lower bound of y), for the extrapolation and for covering
    // by simulation; without them the two kinds stay apart.
    for (const bool priorities : {false, true}) {
        NetworkBuilder builder(3);
        Process* p = builder.process("P", 2);
        Location* a = builder.location(p, 0, "A");
        Location* b = builder.location(p, 1, "B");
        builder.edge(p, a, b, compiled({}, {1}, -7, -7, false));
        builder.edge(p, a, a, clocks({constraint(2, 0, 2, false)}));
        base::Ref<System> system = builder.finish();
        system->hasPriorities = priorities;
        NormalisationInfo query;
        LULocalNormalisationFilter lu;
        lu.setProperty(pipeline::KEY_SYSTEM, system.get());
        lu.setProperty(pipeline::KEY_EXPRESSION_INFO, &query);
        lu.initialise();
        std::vector<std::vector<int32_t>> triples;
        for (const auto& t : lu.triples(static_cast<uint32_t>(a->globalIndex))) {
            triples.push_back({static_cast<int32_t>(t.clock), t.lower, t.upper});
        }
        const std::vector<std::vector<int32_t>> expected =
            priorities ? std::vector<std::vector<int32_t>>{{1, 7, 7}, {2, 2, 2}}
                       : std::vector<std::vector<int32_t>>{{1, 7, none}, {2, none, 2}};
        EXPECT_EQ(triples, expected) << "priorities " << priorities;

        LocationLUBounds* bounds = lu.simulationBounds();
        ASSERT_NE(bounds, nullptr);
        SymbolicState* s = system->getInitialState();
        bounds->follow(*s);
        EXPECT_EQ(std::vector<int32_t>(bounds->lower(), bounds->lower() + 3),
                  (std::vector<int32_t>{0, 7, priorities ? 2 : none}));
        EXPECT_EQ(std::vector<int32_t>(bounds->upper(), bounds->upper() + 3),
                  (std::vector<int32_t>{0, priorities ? 7 : none, 2}));
        SymbolicState::release(s);
        // Counts follow simulation, unless the search chose it for speed
        // (the fastest trace's, with its hidden clock).
        EXPECT_FALSE(bounds->optional());
        const int32_t tau = tauClockIndex;
        tauClockIndex = 2;
        EXPECT_TRUE(lu.simulationBounds()->optional());
        tauClockIndex = tau;
    }
}

TEST_F(NormalisationFilters, InactiveClocksAreFreed) {
    // A (y <= 3) --(x := 0)--> B --> A; nothing tests x. The query mentions
    // y only in some runs; "#tau" is never freed.
    struct Case {
        bool queryMentionsX;
        int32_t tau;
        bool xFreedInA;
    };
    const Case cases[] = {{false, -1, true}, {true, -1, false}, {false, 1, false}};
    for (const Case& k : cases) {
        tauClockIndex = k.tau;
        NetworkBuilder builder(2);
        Process* p = builder.process("P", 2);
        Location* a = builder.location(p, 0, "A", clocks({constraint(2, 0, 3, false)}));
        Location* b = builder.location(p, 1, "B");
        builder.edge(p, a, b, {}, 0, ExpressionRef(new ResetClock(1, 0)))->setClockSets({}, {1});
        builder.edge(p, b, a);
        base::Ref<System> system = builder.finish();
        NormalisationInfo query;
        if (k.queryMentionsX) compiled({1}, {}, 2, 2, false)->accept(query);
        PairRecorder out(true);
        ActiveClockReductionFilter reduction;
        reduction.connect(&out);
        reduction.setProperty(pipeline::KEY_SYSTEM, system.get());
        reduction.setProperty(pipeline::KEY_EXPRESSION_INFO, &query);
        reduction.initialise();
        SymbolicState* s = system->getInitialState();
        restrict(s, 0, 1, 0);
        SuccessorPair item(s, ConstEdgeArray::empty);
        reduction.put(&item);
        ASSERT_EQ(out.states.size(), 1u);
        EXPECT_EQ(entry(*out.states[0], 1, 0) == dbm_infinity, k.xFreedInA);
        EXPECT_EQ(entry(*out.states[0], 2, 0), dbm_le(0));  // y is active in A
    }
    tauClockIndex = -1;
}

TEST_F(NormalisationFilters, PairsWithAnInactiveClockAreNotSplit) {
    // A --(x_i - x_j <= 3 for every i != j over x, y, z)--> B: in B no clock
    // is read again, so the reduction frees them all and no split may follow;
    // in A they are all active and an unconstrained zone splits as one
    // splitter per constraint would. A query on x and y keeps that pair
    // active, and only that one, in B.
    ClockInfo::add("z");
    NetworkBuilder builder(2);
    Process* p = builder.process("P", 2);
    Location* a = builder.location(p, 0, "A");
    Location* b = builder.location(p, 1, "B");
    auto* guard = new ClockExpr(constraint(1, 2, 3, false));
    for (int32_t i = 1; i <= 3; ++i) {
        for (int32_t j = 1; j <= 3; ++j) {
            if (i != j && (i != 1 || j != 2))
                guard->addConstraints(ClockExpr(constraint(i, j, 3, false)));
        }
    }
    builder.edge(p, a, b, TCTLExpressionRef(guard));
    base::Ref<System> system = builder.finish();
    struct Case {
        uint32_t location;
        bool queryOnXY;
        size_t parts;
    };
    for (const Case& k : {Case{1, false, 1}, Case{1, true, 3}, Case{0, false, 19}}) {
        NormalisationInfo query;
        if (k.queryOnXY) compiled({1}, {2}, 3, 3, false)->accept(query);
        PairRecorder out(true);
        NormalisationFilter filter;
        filter.connect(&out);
        filter.setProperty(pipeline::KEY_SYSTEM, system.get());
        filter.setProperty(pipeline::KEY_EXPRESSION_INFO, &query);
        filter.initialise();
        SymbolicState* s = system->getInitialState();
        s->setLocation(0, p->locations[k.location]);
        dbm_init_unconstrained(region::matrix(s->zone), region::dimension(s->zone));
        SuccessorPair item(s, ConstEdgeArray::empty);
        filter.put(&item);
        EXPECT_EQ(out.states.size(), k.parts) << k.location << " " << k.queryOnXY;
    }
}

}  // namespace
