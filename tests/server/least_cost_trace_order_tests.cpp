// Searches for a trace of least length (trace 2) or least time (trace 3)
// under each search order: depth-first and random order explore at most
// about what breadth first explores, and give the same verdict and, for the
// least length, a trace of the same length. These searches once explored
// the same states over and over in depth-first and random order, once for
// every shorter path that turned up after a longer one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "bench/classic_models.h"
#include "bench/least_cost_models.h"
#include "bench/whole_search.h"
#include "server/job.h"

namespace {

struct Row {
    const char* model;
    const char* query;
    int trace;
    char verdict;
};

// "fischer N", "csmacd N", "fddi N", "corsso N" and "sorting_belt N" (three
// parcels) are made at that size; "counter" and "counter difference" are the
// counter moved modulo 80 without and with difference guards, "loops" the
// network of difference loops.
std::string document(const std::string& model) {
    std::istringstream words(model);
    std::string name;
    words >> name;
    if (name == "counter") {
        std::string kind;
        words >> kind;
        return least_cost_models::counterModulo(kind == "difference");
    }
    if (name == "loops") return least_cost_models::differenceLoops();
    int size = 0;
    words >> size;
    if (name == "fischer") return classic_models::fischer(size);
    if (name == "csmacd") return classic_models::csmacd(size);
    if (name == "fddi") return classic_models::fddi(size);
    if (name == "corsso") return classic_models::corsso(size);
    return classic_models::sortingBelt(size, 3);
}

const char* const kUnreachableL3 = "E<> (P0.L3 && (w == 0 || P0.L3))";

const Row kRows[] = {
    {"counter difference", kUnreachableL3, 2, 'F'},
    {"counter", kUnreachableL3, 2, 'F'},
    {"counter", kUnreachableL3, 3, 'F'},
    {"loops", "E<> P2.L1", 2, 'T'},
    {"loops", "E<> (P0.L0 && v == 1)", 2, 'T'},
    {"loops",
     "E<> (P2.L1 && ((v == 0 && P0.y - P0.x <= 0) || (v == 1 && P0.y - P0.x <= 1) || "
     "(v == 2 && P0.y - P0.x <= 2) || (v == 3 && P0.y - P0.x <= 3)))",
     2, 'T'},
    {"fischer 4", "E<> P(1).cs && P(2).cs", 2, 'F'},
    {"fischer 4", "E<> P(1).cs && P(2).cs", 3, 'F'},
    {"fischer 4", "E<> P(4).cs", 2, 'T'},
    {"fischer 4", "E<> P(4).cs", 3, 'T'},
    {"csmacd 4", "E<> Station(2).Retry && Station(3).Transm", 2, 'T'},
    {"csmacd 4", "E<> Station(1).Transm && Station(1).x > lambda", 3, 'F'},
    {"fddi 4", "E<> Station(3).q7", 2, 'T'},
    {"fddi 4", "E<> (Station(1).q3 || Station(1).q7) && (Station(2).q3 || Station(2).q7)", 3, 'F'},
    {"corsso 2", "E<> P(1).access && P(2).access && P(1).y > 5", 2, 'T'},
    {"sorting_belt 4", "E<> Station(2).Hold && parcel[2].holder == 2", 2, 'T'},
};

SearchCounts search(const Row& row, int order) {
    CheckerOptions options;
    options.order = order;
    options.trace = row.trace;
    WholeSearch whole(document(row.model), options);
    EXPECT_TRUE(whole.loaded()) << row.model;
    if (!whole.loaded()) return {};
    // The random order draws from the C library's generator.
    std::srand(1);
    return whole.check(row.query);
}

class LeastCostTraceOrders : public testing::TestWithParam<std::size_t> {};

// Shuffling the successors of each state changes which of two zones is
// stored first, and so a little of the work, most in the smallest searches.
constexpr uint64_t kShuffledStates = 40;

TEST_P(LeastCostTraceOrders, EveryOrderExploresAboutWhatBreadthFirstExplores) {
    const Row& row = kRows[GetParam()];
    const std::string what =
        std::string(row.model) + ", " + row.query + ", trace " + std::to_string(row.trace);
    const SearchCounts breadth = search(row, 0);
    ASSERT_NE(verdictLetter(breadth.status), nullptr) << what;
    EXPECT_EQ(*verdictLetter(breadth.status), row.verdict) << what;
    EXPECT_EQ(breadth.traceLength >= 0, row.verdict == 'T') << what;
    for (const int order : {1, 2}) {
        const SearchCounts counts = search(row, order);
        EXPECT_EQ(counts.status, breadth.status) << what << ", order " << order;
        if (row.trace == 2) {
            EXPECT_EQ(counts.traceLength, breadth.traceLength) << what << ", order " << order;
        } else {
            EXPECT_EQ(counts.traceLength >= 0, breadth.traceLength >= 0)
                << what << ", order " << order;
        }
        EXPECT_LE(2 * counts.expanded, 3 * breadth.expanded + 2 * kShuffledStates)
            << what << ", order " << order << ": " << counts.expanded << " states expanded, "
            << breadth.expanded << " breadth first";
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, LeastCostTraceOrders,
                         testing::Range<std::size_t>(0, std::size(kRows)));

// Depth-first order takes the same states as breadth first: the search of
// a least-cost trace is breadth first whatever the order.
TEST(LeastCostTraceOrders, DepthFirstSearchesBreadthFirst) {
    for (const Row& row : {kRows[0], kRows[2], kRows[6], kRows[7]}) {
        const SearchCounts breadth = search(row, 0);
        const SearchCounts depth = search(row, 1);
        EXPECT_EQ(depth.expanded, breadth.expanded) << row.model << ", " << row.query;
        EXPECT_EQ(depth.stored, breadth.stored) << row.model << ", " << row.query;
    }
}

// Without a least-cost trace, depth-first order stays depth first.
TEST(LeastCostTraceOrders, OtherTracesKeepTheOrder) {
    CheckerOptions options;
    for (const int trace : {0, 1}) {
        options.trace = trace;
        options.order = 1;
        WholeSearch depth(classic_models::fischer(4), options);
        options.order = 0;
        WholeSearch breadth(classic_models::fischer(4), options);
        ASSERT_TRUE(depth.loaded() && breadth.loaded());
        const SearchCounts d = depth.check("E<> P(4).cs");
        const SearchCounts b = breadth.check("E<> P(4).cs");
        EXPECT_EQ(d.status, JobHolds);
        EXPECT_EQ(b.status, JobHolds);
        EXPECT_NE(d.expanded, b.expanded) << "trace " << trace;
    }
}

}  // namespace
