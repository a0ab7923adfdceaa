// Counters that the analysis of stored values cannot bound, compared with a
// clock that is never reset (bench/unbounded_counter_models.h). Declared as
// plain int or over a wide range, every value of the declared range would
// be a constant the clock is told apart up to; the clock bounds take the
// values the network's states hold instead. So each shape answers every
// kind of query as it does declared by the values it takes, under every
// order and trace option, for about the work that declaration costs.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/unbounded_counter_models.h"
#include "bench/whole_search.h"
#include "server/job.h"

namespace {

using unbounded_counter_models::Shape;

struct Asked {
    SearchCounts counts;
    std::string query;
};

std::vector<Asked> askAll(Shape shape, const std::string& type, const CheckerOptions& options) {
    std::vector<Asked> all;
    // One checker at a time: the diagram package is shared.
    WholeSearch search(unbounded_counter_models::document(shape, type), options);
    EXPECT_TRUE(search.loaded()) << type;
    if (!search.loaded()) return all;
    for (const std::string& query : unbounded_counter_models::queries(shape)) {
        std::srand(7);
        all.push_back({search.check(query), query});
    }
    return all;
}

// The sanitizers make a search far slower: there each shape takes every
// third setting of order and trace, a different third for the next shape.
#if defined(__SANITIZE_ADDRESS__)
constexpr int32_t kSettingStride = 3;
#else
constexpr int32_t kSettingStride = 1;
#endif

TEST(UnboundedCounterSearch, EveryShapeAnswersAsDeclaredByItsValues) {
    int32_t setting = 0;
    for (const Shape shape : unbounded_counter_models::kShapes) {
        const bool differences = shape == Shape::DifferenceInTheQuery;
        ++setting;
        for (int32_t order = 0; order <= 2; ++order) {
            for (int32_t trace = 0; trace <= (differences ? 2 : 3); ++trace) {
                if (++setting % kSettingStride != 0) continue;
                CheckerOptions options;
                options.order = order;
                options.trace = trace;
                SCOPED_TRACE(std::string(unbounded_counter_models::nameOf(shape)) + ", order " +
                             std::to_string(order) + ", trace " + std::to_string(trace));
                const std::vector<Asked> narrow =
                    askAll(shape, unbounded_counter_models::narrowType(shape), options);
                std::vector<Asked> firstWide;
                for (const char* type : {"int", "int[-100000,100000]"}) {
                    SCOPED_TRACE(type);
                    const std::vector<Asked> wide = askAll(shape, type, options);
                    if (firstWide.empty()) firstWide = wide;
                    ASSERT_EQ(wide.size(), narrow.size());
                    for (std::size_t k = 0; k < wide.size(); ++k) {
                        SCOPED_TRACE(wide[k].query);
                        const SearchCounts& expected = narrow[k].counts;
                        const SearchCounts& counts = wide[k].counts;
                        EXPECT_TRUE(expected.status == JobHolds || expected.status == JobFails);
                        EXPECT_EQ(counts.status, expected.status);
                        // Nearly the work the values call for, and none that the
                        // declaration adds.
                        EXPECT_LE(counts.searches, 3u);
                        EXPECT_LE(counts.expanded, 2 * expected.expanded + 32);
                        if (type != std::string("int")) {
                            EXPECT_EQ(counts.searches, firstWide[k].counts.searches);
                            EXPECT_EQ(counts.expanded, firstWide[k].counts.expanded);
                        }
                    }
                }
            }
        }
    }
}

// The counters that symmetry reduction, leads-to, fastest-trace and
// liveness searches meet cost, declared wide, one search and about the
// states their narrow declaration's search expands.
TEST(UnboundedCounterSearch, EverySessionCostsWhatItsValuesCost) {
    using unbounded_counter_models::Session;
    for (const Session session : unbounded_counter_models::kSessions) {
        // Some 100,000 states, far slower under the sanitizers.
        if (kSettingStride > 1 && session == Session::SymmetricTwoMembers) continue;
        for (const unbounded_counter_models::SessionQuery& asked :
             unbounded_counter_models::sessionQueries(session)) {
            SCOPED_TRACE(std::string(unbounded_counter_models::nameOf(session)) + ", " +
                         asked.query);
            CheckerOptions options;
            options.trace = asked.trace;
            SearchCounts narrow;
            {
                WholeSearch search(
                    unbounded_counter_models::sessionDocument(
                        session, unbounded_counter_models::sessionNarrowType(session)),
                    options);
                ASSERT_TRUE(search.loaded());
                narrow = search.check(asked.query);
            }
            for (const char* type : {"int", "int[-100000,100000]"}) {
                SCOPED_TRACE(type);
                WholeSearch search(unbounded_counter_models::sessionDocument(session, type),
                                   options);
                ASSERT_TRUE(search.loaded());
                const SearchCounts counts = search.check(asked.query);
                EXPECT_EQ(counts.status, narrow.status);
                EXPECT_EQ(counts.searches, 1u);
                EXPECT_LE(counts.expanded, 2 * narrow.expanded + 32);
            }
        }
    }
}

}  // namespace
