// The exploration itself, not only its answers: on small classic models,
// under settings of every search option that changes how states are
// explored, each query expands and stores exactly the recorded numbers of
// states and gets the recorded verdict. Searches that stop at the first
// state found also pin the order in which states are taken. Work that
// makes the search cheaper must leave every figure here as it is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/classic_models.h"
#include "bench/least_cost_models.h"
#include "bench/whole_search.h"
#include "server/job.h"
#include "server/system_exception.h"
#include "verifier/storage/discrete_group.h"
#include "verifier/storage/storage_state_set.h"

namespace {

struct Setting {
    int order;           // 0 breadth first, 1 depth first, 2 random depth first
    int representation;  // 0 DBM, 1 compact, 2 bit-state hashing, 3 convex hull
    int reduction;       // 0 none, 1 conservative, 2 aggressive
    int trace;           // 0 none, 1 some, 2 shortest, 3 fastest
};

const Setting kSettings[] = {
    {0, 1, 1, 0}, {0, 0, 1, 0}, {1, 1, 1, 0}, {2, 1, 1, 0}, {0, 2, 1, 0}, {0, 3, 1, 0},
    {0, 1, 0, 0}, {1, 0, 2, 0}, {0, 1, 1, 2}, {0, 0, 1, 3}, {1, 3, 2, 1}, {2, 2, 0, 0},
};
constexpr std::size_t kSettingCount = std::size(kSettings);

// Verdict letter, expanded states, stored states (-1: the list does not
// count them), one per setting in the order of kSettings.
struct Figures {
    char verdict;
    uint64_t expanded;
    int64_t stored;
};

struct Case {
    const char* model;
    const char* query;
    Figures figures[kSettingCount];
};

std::string readModelFile(const std::string& name) {
    std::ifstream file(std::string(TESSEL_MODEL_DIR) + "/" + name + ".xml");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// "fischer N", "csmacd N", "fddi N" and "corsso N" are made at that size, "sorting_belt N"
// with N cells and three parcels, "scheduling" with small periods, other names read.
std::string document(const std::string& model) {
    std::istringstream words(model);
    std::string name;
    int size = 0;
    words >> name >> size;
    if (name == "fischer") return classic_models::fischer(size);
    if (name == "csmacd") return classic_models::csmacd(size);
    if (name == "fddi") return classic_models::fddi(size);
    if (name == "corsso") return classic_models::corsso(size);
    if (name == "sorting_belt") return classic_models::sortingBelt(size, 3);
    if (name == "scheduling") return classic_models::scheduling({9, 21, 33}, {2, 5, 8}, 6);
    return readModelFile(model);
}

// Figures of today's search; a change to any of them is a change of the
// exploration. The shortest trace's search (trace 2) covers by simulation
// and drops the passed states that a costlier one simulates, and the
// fastest trace's (trace 3) covers by simulation: both store and expand no
// more than covering by inclusion did.
// clang-format off
const Case kCases[] = {
    {"fischer 5", "A[] forall (i : pid_t) forall (j : pid_t) P(i).cs && P(j).cs imply i == j",
     {{'T', 977, 727}, {'T', 977, 727}, {'T', 909, 727}, {'T', 887, 727}, {'M', 977, -1}, {'T', 977, 727}, {'T', 977, 727}, {'T', 2854, 242}, {'T', 977, 727}, {'T', 977, 977}, {'T', 2854, 242}, {'M', 1228, -1}}},
    {"fischer 5", "E<> P(5).cs",
     {{'T', 21, 56}, {'T', 21, 56}, {'T', 3, 12}, {'T', 41, 103}, {'T', 21, -1}, {'M', 21, 56}, {'T', 21, 56}, {'T', 3, 11}, {'T', 56, 56}, {'T', 442, 442}, {'M', 3, 11}, {'T', 41, -1}}},
    {"fischer 4", "E<> P(1).req && P(2).req && P(1).x - P(2).x > k",
     {{'F', 1960, 1958}, {'F', 1960, 1958}, {'F', 2214, 1958}, {'F', 2202, 1958}, {'M', 2046, -1}, {'F', 430, 220}, {'F', 1960, 1958}, {'F', 5695, 794}, {'F', 1960, 1958}, {'E', 0, -1}, {'F', 979, 80}, {'M', 2230, -1}}},
    {"csmacd 4", "E<> Station(1).Transm && Station(1).x > lambda",
     {{'F', 145, 133}, {'F', 145, 133}, {'F', 578, 133}, {'F', 967, 133}, {'M', 153, -1}, {'F', 96, 72}, {'F', 145, 133}, {'F', 578, 133}, {'F', 148, 136}, {'F', 145, 142}, {'F', 330, 72}, {'M', 946, -1}}},
    {"csmacd 4", "E<> Station(2).Retry && Station(3).Transm",
     {{'T', 4, 23}, {'T', 4, 23}, {'T', 6, 21}, {'T', 2, 11}, {'T', 4, -1}, {'M', 4, 20}, {'T', 4, 23}, {'T', 6, 21}, {'T', 22, 22}, {'T', 29, 29}, {'M', 6, 20}, {'T', 2, -1}}},
    {"train_gate", "A[] forall (i : id_t) forall (j : id_t) Train(i).Cross && Train(j).Cross imply i == j",
     {{'T', 146, 10}, {'T', 146, 10}, {'T', 146, 10}, {'T', 146, 10}, {'M', 91, -1}, {'T', 146, 10}, {'T', 146, 10}, {'T', 167, 10}, {'T', 146, 10}, {'T', 146, 10}, {'T', 167, 10}, {'M', 91, -1}}},
    {"train_gate", "E<> Train(0).Cross && Train(1).Stop && Train(2).Stop",
     {{'T', 38, 16}, {'T', 38, 16}, {'T', 49, 21}, {'T', 41, 19}, {'T', 38, -1}, {'M', 38, 16}, {'T', 38, 23}, {'T', 53, 21}, {'T', 66, 4}, {'T', 54, 4}, {'M', 53, 21}, {'T', 11, -1}}},
    {"train_gate", "A[] !deadlock",
     {{'T', 146, 10}, {'T', 146, 10}, {'T', 146, 10}, {'T', 146, 10}, {'M', 91, -1}, {'T', 146, 10}, {'T', 146, 10}, {'T', 167, 10}, {'T', 146, 10}, {'T', 146, 10}, {'T', 167, 10}, {'M', 91, -1}}},
    {"token_ring", "E<> Station(2).Send",
     {{'T', 12, 8}, {'T', 12, 8}, {'T', 8, 10}, {'T', 8, 11}, {'T', 12, -1}, {'M', 12, 8}, {'T', 12, 13}, {'T', 8, 8}, {'T', 13, 8}, {'T', 13, 8}, {'M', 8, 8}, {'T', 8, -1}}},
    {"scheduling", "E<> Scheduler.Idle && pending[0] > 0",
     {{'F', 585, 585}, {'F', 585, 585}, {'F', 585, 585}, {'F', 585, 585}, {'M', 586, -1}, {'F', 5448, 526}, {'F', 585, 585}, {'F', 585, 585}, {'F', 585, 585}, {'F', 585, 585}, {'F', 16040, 526}, {'M', 586, -1}}},
    {"scheduling", "E<> pending[2] >= 2",
     {{'F', 585, 585}, {'F', 585, 585}, {'F', 585, 585}, {'F', 585, 585}, {'M', 586, -1}, {'M', 183, 30}, {'F', 585, 585}, {'F', 585, 585}, {'F', 585, 585}, {'F', 585, 585}, {'M', 88, 26}, {'M', 586, -1}}},
    {"fddi 3", "E<> (Station(1).q3 || Station(1).q7) && (Station(2).q3 || Station(2).q7)",
     {{'F', 82, 53}, {'F', 82, 53}, {'F', 53, 53}, {'F', 120, 53}, {'M', 140, -1}, {'F', 56, 24}, {'F', 82, 53}, {'F', 109, 11}, {'F', 82, 53}, {'F', 186, 53}, {'F', 99, 4}, {'M', 174, -1}}},
    {"fddi 5", "E<> (Station(1).q3 || Station(1).q7) && (Station(2).q3 || Station(2).q7)",
     {{'F', 352, 129}, {'F', 352, 129}, {'F', 129, 129}, {'F', 561, 129}, {'M', 570, -1}, {'F', 100, 40}, {'F', 352, 129}, {'F', 529, 25}, {'F', 352, 129}, {'F', 1226, 129}, {'F', 303, 6}, {'M', 889, -1}}},
    {"fddi 5", "E<> Station(3).q7",
     {{'T', 54, 42}, {'T', 54, 42}, {'T', 23, 31}, {'T', 161, 158}, {'T', 54, -1}, {'M', 54, 32}, {'T', 54, 42}, {'T', 23, 12}, {'T', 62, 42}, {'T', 107, 51}, {'M', 23, 12}, {'T', 178, -1}}},
    {"corsso 2", "A[] true",
     {{'T', 265, 265}, {'T', 265, 265}, {'T', 665, 265}, {'T', 532, 265}, {'M', 693, -1}, {'T', 144, 144}, {'T', 265, 265}, {'T', 840, 205}, {'T', 265, 265}, {'T', 265, 265}, {'T', 387, 129}, {'M', 1385, -1}}},
    {"corsso 2", "E<> P(1).access && P(2).access && P(1).y > 5",
     {{'T', 99, 166}, {'T', 99, 166}, {'T', 27, 57}, {'T', 11, 30}, {'T', 123, -1}, {'M', 57, 86}, {'T', 99, 166}, {'T', 27, 52}, {'T', 166, 166}, {'T', 313, 313}, {'M', 17, 37}, {'T', 81, -1}}},
    {"sorting_belt 4", "A[] not deadlock",
     {{'T', 281, 281}, {'T', 281, 281}, {'T', 561, 281}, {'T', 555, 281}, {'M', 371, -1}, {'M', 68, 45}, {'T', 281, 281}, {'T', 580, 226}, {'T', 386, 385}, {'T', 282, 282}, {'T', 254, 66}, {'M', 999, -1}}},
    {"sorting_belt 4", "E<> Station(2).Hold && parcel[2].holder == 2",
     {{'T', 139, 143}, {'T', 139, 143}, {'T', 81, 79}, {'T', 104, 95}, {'T', 184, -1}, {'M', 97, 54}, {'T', 139, 143}, {'T', 82, 72}, {'T', 190, 189}, {'T', 144, 144}, {'M', 36, 29}, {'T', 142, -1}}},
};
// clang-format on

std::string describe(const Setting& s) {
    std::ostringstream text;
    text << "order " << s.order << ", representation " << s.representation << ", reduction "
         << s.reduction << ", trace " << s.trace;
    return text.str();
}

void exploresAsRecorded(const Case& c) {
    const std::string model = document(c.model);
    ASSERT_FALSE(model.empty()) << "no model " << c.model;
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const Setting& s = kSettings[i];
        CheckerOptions options;
        options.order = s.order;
        options.representation = s.representation;
        options.reduction = s.reduction;
        options.trace = s.trace;
        WholeSearch search(model, options);
        ASSERT_TRUE(search.loaded()) << c.model;
        // The random order draws from the C library's generator.
        std::srand(1);
        SearchCounts counts;
        try {
            counts = search.check(c.query);
        } catch (const SystemException&) {
            counts.status = JobError;
        }
        const Figures& expected = c.figures[i];
        const char* verdict = verdictLetter(counts.status);
        EXPECT_EQ(verdict != nullptr ? *verdict : '?', expected.verdict)
            << c.model << ", " << c.query << ", " << describe(s);
        EXPECT_EQ(counts.expanded, expected.expanded)
            << c.model << ", " << c.query << ", " << describe(s);
        EXPECT_EQ(counts.stored, expected.stored)
            << c.model << ", " << c.query << ", " << describe(s);
    }
}

class ExplorationCounts : public testing::TestWithParam<std::size_t> {};

TEST_P(ExplorationCounts, EveryOptionSettingExploresAsRecorded) {
    exploresAsRecorded(kCases[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(Classic, ExplorationCounts,
                         testing::Range<std::size_t>(0, std::size(kCases)));

// The same figures with every discrete part's zones kept in a tree from its
// first full block on: a tree offers a state the candidates a scan would,
// under every option that changes how states are stored and compared.
class ExplorationCountsInTrees : public testing::TestWithParam<std::size_t> {
  protected:
    void SetUp() override { storage::DiscreteGroup::keepEveryGroupAsTree(true); }
    void TearDown() override { storage::DiscreteGroup::keepEveryGroupAsTree(false); }
};

TEST_P(ExplorationCountsInTrees, EveryOptionSettingExploresAsRecorded) {
    exploresAsRecorded(kCases[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(Classic, ExplorationCountsInTrees,
                         testing::Range<std::size_t>(0, std::size(kCases)));

// The same figures with the finer simulation keys on every model, its
// parts' zones in trees: the sixteen keys rule out no state the eight would
// let through to a covering one.
class ExplorationCountsWithFineKeys : public testing::TestWithParam<std::size_t> {
  protected:
    void SetUp() override {
        storage::DiscreteGroup::keepEveryGroupAsTree(true);
        StorageStateSet::keepFineKeysOnEveryModel(true);
    }
    void TearDown() override {
        storage::DiscreteGroup::keepEveryGroupAsTree(false);
        StorageStateSet::keepFineKeysOnEveryModel(false);
    }
};

TEST_P(ExplorationCountsWithFineKeys, EveryOptionSettingExploresAsRecorded) {
    exploresAsRecorded(kCases[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(Classic, ExplorationCountsWithFineKeys,
                         testing::Range<std::size_t>(0, std::size(kCases)));

// Symmetry reduction, the sweep-line list, reuse by the next query and the
// liveness and leads-to searches store their states through the same
// groups: each row's questions, asked one after another of one search,
// answer and explore alike whether the groups stay in the order their zones
// came or become trees at their first full block, of the eight keys or of the
// finer ones.
TEST(ExplorationCountsInTrees, SymmetrySweepLineReuseAndLivenessExploreAsBefore) {
    // Three symmetric processes whose two clocks are reset apart: a part
    // holds hundreds of zones, so its group becomes a tree of itself too.
    // With a counter declared a progress measure the sweep-line list
    // stores the states.
    auto symmetric = [](bool progress) {
        const std::string edge = "<transition><source ref=\"a\"/><target ref=\"a\"/>";
        return std::string("<nta><declaration>typedef scalar[3] id_t;") +
               (progress ? "\nint[0,3] k;" : "") +
               "</declaration><template><name>P</name><parameter>const id_t i</parameter>"
               "<declaration>clock x, y;</declaration><location id=\"a\"><name>A</name>"
               "<label kind=\"invariant\">x &lt;= 9 &amp;&amp; y &lt;= 13</label></location>"
               "<init ref=\"a\"/>" +
               edge +
               "<label kind=\"guard\">x &gt;= 2</label>"
               "<label kind=\"assignment\">x = 0</label></transition>" +
               (progress ? edge +
                               "<label kind=\"guard\">x &gt;= 3 &amp;&amp; k &lt; 3</label>"
                               "<label kind=\"assignment\">k = k + 1, x = 0</label></transition>"
                         : std::string()) +
               edge +
               "<label kind=\"guard\">y &gt;= 5</label>"
               "<label kind=\"assignment\">y = 0</label></transition></template>"
               "<system>system P;" +
               (progress ? "\nprogress { k; }" : "") + "</system></nta>";
    };
    const std::vector<std::string> symmetricQueries = {
        "A[] true", "E<> exists (i : id_t) P(i).x > 8 && P(i).y < 1",
        "E[] forall (i : id_t) P(i).y < 12"};
    struct Row {
        std::string model;
        std::vector<std::string> queries;
    };
    std::vector<std::string> leadsTo = symmetricQueries;
    leadsTo.push_back("(exists (i : id_t) P(i).x > 8) --> (exists (i : id_t) P(i).x < 1)");
    const Row rows[] = {
        {symmetric(false), leadsTo},
        {symmetric(true), symmetricQueries},
        {classic_models::fddi(6),
         {"E<> Station(3).q7", "A[] not deadlock", "A<> Station(1).q7",
          classic_models::fddiTwoAsynchronous()}},
    };
    // Breadth first: depth first explores these a hundred times over.
    struct Options {
        int representation;
        bool reuse;
    };
    const Options settings[] = {{1, true}, {0, false}, {3, true}};
    for (const Row& row : rows) {
        for (const Options& o : settings) {
            CheckerOptions options;
            options.representation = o.representation;
            options.setReuse(o.reuse);
            // In the order zones came, in trees, in trees of the finer keys.
            std::vector<SearchCounts> answers[3];
            for (const int way : {0, 1, 2}) {
                storage::DiscreteGroup::keepEveryGroupAsTree(way > 0);
                StorageStateSet::keepFineKeysOnEveryModel(way == 2);
                WholeSearch search(row.model, options);
                ASSERT_TRUE(search.loaded());
                std::srand(1);
                for (const std::string& query : row.queries) {
                    answers[way].push_back(search.check(query));
                }
            }
            storage::DiscreteGroup::keepEveryGroupAsTree(false);
            StorageStateSet::keepFineKeysOnEveryModel(false);
            for (std::size_t k = 0; k < row.queries.size(); ++k) {
                const SearchCounts& flat = answers[0][k];
                for (const int way : {1, 2}) {
                    const SearchCounts& tree = answers[way][k];
                    const std::string where = row.queries[k] + ", representation " +
                                              std::to_string(o.representation) +
                                              (way == 2 ? ", finer keys" : "");
                    EXPECT_EQ(tree.status, flat.status) << where;
                    EXPECT_EQ(tree.expanded, flat.expanded) << where;
                    EXPECT_EQ(tree.stored, flat.stored) << where;
                    EXPECT_EQ(tree.traceLength, flat.traceLength) << where;
                }
            }
        }
    }
}

// CorSSO with three processes under the default options alone (its other
// settings take minutes under the sanitizers): covering by simulation keeps
// 8,746 of the 61,948 states that inclusion keeps.
TEST(ExplorationCountsOfCorsso, ThreeProcessesStoreWhatSimulationKeeps) {
    WholeSearch search(classic_models::corsso(3), CheckerOptions{});
    ASSERT_TRUE(search.loaded());
    const SearchCounts counts = search.check("A[] true");
    EXPECT_EQ(counts.status, JobHolds);
    EXPECT_EQ(counts.expanded, 8746u);
    EXPECT_EQ(counts.stored, 8746);
}

// The zones that FDDI keeps in one discrete part mostly differ in how far
// the clocks of one station reached against those of another; the keys of
// simulation, summed by runs of neighbouring clocks, tell such zones apart
// without comparing them. At twelve stations a state is compared with fewer
// than 2.5 stored zones on average (1.82; keys by four runs of clocks let
// 5.8 through).
TEST(ExplorationCountsOfFddi, TwelveStationsCompareFewZonesPerOfferedState) {
    WholeSearch search(classic_models::fddi(12), CheckerOptions{});
    ASSERT_TRUE(search.loaded());
    const SearchCounts counts = search.check(classic_models::fddiTwoAsynchronous());
    EXPECT_EQ(counts.status, JobFails);
    EXPECT_EQ(counts.expanded, 40291u);
    EXPECT_EQ(counts.offered, 55645);
    EXPECT_LT(counts.comparisons * 2, counts.offered * 5);
}

// One discrete part that the searches for the shortest and the fastest
// trace meet at every depth and time: they cover by simulation as the
// search for some trace does (the shortest also drops the passed zones
// that costlier ones simulate), and compare a state with a few stored
// zones, not with the thousands of its part (the shortest once stored
// every state it expanded, 50,260 of them, and compared each with four
// thousand).
TEST(ExplorationCountsOfOnePart, ShortestTraceComparesFewZonesPerOfferedState) {
    struct Row {
        int trace;
        uint64_t expanded;
        int64_t stored;
    };
    for (const Row row : {Row{1, 2112, 720}, Row{2, 4405, 1340}, Row{3, 2218, 1168}}) {
        CheckerOptions options;
        options.trace = row.trace;
        WholeSearch search(least_cost_models::resetPairs(13), options);
        ASSERT_TRUE(search.loaded());
        const SearchCounts counts = search.check("A[] true");
        EXPECT_EQ(counts.status, JobHolds) << row.trace;
        EXPECT_EQ(counts.expanded, row.expanded) << row.trace;
        EXPECT_EQ(counts.stored, row.stored) << row.trace;
        EXPECT_LT(counts.comparisons, counts.offered * 8) << row.trace;
    }
}

// Where simulation covers no more than inclusion (lower and upper constants
// that keep the same zones apart), both coverings expand and offer the same
// states, and the keys of simulation rule out about as many comparisons as
// those of inclusion: at most a quarter more zones are compared. Keys that
// left the differences of clocks out let 2 to 4 times as many through here.
TEST(ExplorationCountsUnderBothCoverings, SimulationComparesAboutAsManyZonesAsInclusion) {
    const std::pair<const char*, std::string> models[] = {
        {"dining philosophers 5", classic_models::diningPhilosophers(5)},
        {"dining philosophers 6", classic_models::diningPhilosophers(6)},
        {"parallel lock 4", classic_models::parallelLock(4)},
        {"parallel lock 5", classic_models::parallelLock(5)},
        {"fddi 8", classic_models::fddi(8)},
    };
    for (const auto& [name, model] : models) {
        SearchCounts counts[2];
        for (const bool simulation : {false, true}) {
            WholeSearch search(model, CheckerOptions{});
            ASSERT_TRUE(search.loaded()) << name;
            search.allowSimulation(simulation);
            counts[simulation ? 1 : 0] = search.check("A[] true");
        }
        const SearchCounts& inclusion = counts[0];
        const SearchCounts& simulation = counts[1];
        EXPECT_EQ(simulation.status, JobHolds) << name;
        EXPECT_EQ(inclusion.status, JobHolds) << name;
        EXPECT_EQ(simulation.expanded, inclusion.expanded) << name;
        EXPECT_EQ(simulation.offered, inclusion.offered) << name;
        EXPECT_GT(inclusion.comparisons, inclusion.offered) << name << ": groups formed";
        EXPECT_LE(simulation.comparisons * 4, inclusion.comparisons * 5) << name;
    }
}

}  // namespace
