// A session that checks one model again and again stays flat in heap
// memory: each check compiles the model anew and fills a state set in
// which one discrete part holds more zones than a pool-sized block keeps.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/whole_search.h"
#include "server/command_loop.h"
#include "server/command_table.h"
#include "server/server_state.h"
#include "tests/base/heap_bytes.h"

namespace {

// One location, two clocks: every round of the loop adds one to y - x, so
// the location keeps one zone for each value up to the constant 6,000, none
// inside another, all of one discrete part.
const char* const kModel =
    "<nta><declaration>clock x, y;</declaration><template><name>T</name>"
    "<location id=\"a\"><name>a</name><label kind=\"invariant\">x &lt;= 1</label></location>"
    "<location id=\"b\"><name>b</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"a\"/>"
    "<label kind=\"guard\">x == 1</label><label kind=\"assignment\">x = 0</label></transition>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/>"
    "<label kind=\"guard\">y == 6000</label></transition>"
    "</template><system>system T;</system></nta>";
// Never holds, so each check stores every state.
const char* const kQuery = "E<> T.b && y < 6000";

std::vector<int64_t> samples;

// A command of the test's session that notes the heap bytes in use.
void sampleHeap(ServerState&, std::istream&, std::ostream&) {
    samples.push_back(heap_test::liveHeapBytes());
}

const Command* withSampling(const char* word, std::size_t length) {
    static const Command sample{"sample", sampleHeap};
    if (std::string_view(word, length) == sample.name) return &sample;
    return lookupCommand(word, length);
}

TEST(RepeatedChecks, HeapStaysFlatWithAPartOfManyZones) {
    {
        WholeSearch search(kModel, CheckerOptions());
        ASSERT_TRUE(search.loaded());
        const SearchCounts counts = search.check(kQuery);
        EXPECT_EQ(counts.expanded, 6003u);
        EXPECT_EQ(counts.stored, 6003);
    }
    constexpr int kChecks = 6;
    std::string session = "newXMLSystem2\n" + std::string(kModel) + "\n.\n";
    std::string checks;
    for (int k = 0; k < kChecks; ++k) {
        session += "modelCheck\n" + std::string(kQuery) + "\n.\nsample\n";
        checks += "ok\nF\n-1 0 \n";
    }
    samples.clear();
    samples.reserve(kChecks);
    ServerState state;
    std::istringstream in(session);
    std::ostringstream out;
    ASSERT_EQ(serveClient(state, in, out, withSampling), 0);
    const std::string answers = out.str();
    ASSERT_GE(answers.size(), checks.size());
    EXPECT_EQ(answers.substr(answers.size() - checks.size()), checks);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(kChecks));
    // The first checks also make what the session keeps for later ones:
    // the model's one compilation, and tables that grow to a search's peak
    // and stay at that size.
    for (int k = 3; k < kChecks; ++k) {
        EXPECT_EQ(samples[k] - samples[2], 0) << "after check " << k + 1;
    }
}

}  // namespace
