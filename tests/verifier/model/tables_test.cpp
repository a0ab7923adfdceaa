// The global tables of the compiled model and the verifier's exceptions.

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/verifier/model/network_builder.h"
#include "verifier/model/bug.h"
#include "verifier/model/compile_error.h"
#include "verifier/model/initial_state_undefined_exception.h"
#include "verifier/model/runtime_error.h"

namespace {

using Tables = testnet::VerifierTest;

// Index 0 belongs to the reference clock t(0), so the first clock added gets 1, and the size is
// one more than the number of adds. A repeated name gets an index of its own; find() returns the
// first one with that name, or -1.
TEST_F(Tables, ClocksAreNumberedInOrderAndMayRepeat) {
    EXPECT_EQ(ClockInfo::add("x"), 1);
    EXPECT_EQ(ClockInfo::add("x"), 2);
    EXPECT_EQ(ClockInfo::size(), 3u);
    EXPECT_EQ(ClockInfo::find("x"), 1);
    EXPECT_EQ(ClockInfo::find("y"), -1);
    std::ostringstream out;
    ClockInfo::print(out);
    EXPECT_EQ(out.str(),
              "ClockInfo:\n  Clock #0  t(0) (0)\n  Clock #1  x (1)\n  Clock #2  x (2)\n");
}

TEST_F(Tables, DuplicateVariableIsRefusedOnlyInItsOwnTable) {
    VariableInfo& ordinary = VariableInfo::ordinary();
    EXPECT_EQ(ordinary.add("a", 0, 10, 3), 0);
    EXPECT_EQ(ordinary.add("n", 0, 10, 3), 1);
    try {
        ordinary.add("a", 1, 2, 1);
        FAIL() << "duplicate accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Duplicate variables added to VariableInfo.");
    }
    // The refused add has left nothing behind. The meta table is separate: it accepts the same
    // name and numbers from 0 again.
    EXPECT_EQ(ordinary.size(), 2u);
    EXPECT_EQ(VariableInfo::meta().add("a", 0, 1, 0), 0);
    EXPECT_EQ(ordinary.find("n"), 1);

    std::ostringstream out;
    VariableInfo::printEntry(out, ordinary[1]);
    EXPECT_EQ(out.str(), "Variable n (1)\n  Domain: [0, 10] = 3\n");
}

// Many names of the shapes the compiler makes, whose hashes lie close
// together or coincide: every one is found again, and each is refused the
// second time however large the table has grown.
TEST_F(Tables, LargeTablesFindEveryNameAndRefuseEveryDuplicate) {
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        names.push_back("a[" + n + "]");
        names.push_back("s[" + n + "].x");
        names.push_back("m[" + n + "][" + n + "]");
        names.push_back("P(" + n + ").v");
        names.push_back("v" + n);
        names.push_back("v0" + n);  // same stem and number as "v" + n
        // From 10000000000 on, the number no longer fits in 32 bits, which matters to a hash that
        // reads digits as a value.
        names.push_back("w" + std::to_string(10000000000LL + i) + "x");
    }
    VariableInfo& ordinary = VariableInfo::ordinary();
    // Seven names for each of 3000 numbers make 21000 distinct ones, and the index returned must
    // be the position of the name in the order of adding.
    for (std::size_t k = 0; k < names.size(); ++k) {
        ASSERT_EQ(ordinary.add(names[k], 0, 1, 0), static_cast<int32_t>(k)) << names[k];
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
        ASSERT_EQ(ordinary.find(names[k]), static_cast<int32_t>(k)) << names[k];
        // Refusals are mixed with the searches, so an add that fails but still disturbs the table
        // would show in a later find or in the final size.
        ASSERT_THROW(ordinary.add(names[k], 0, 1, 0), std::runtime_error) << names[k];
    }
    EXPECT_EQ(ordinary.size(), names.size());
    // These are near misses: a[3000] is one past the last index, and m[1][2] has unequal indices
    // where the table has only equal ones.
    for (const char* absent : {"a[3000]", "a[-1]", "s[0].y", "m[1][2]", "v", "P(1).w", ""}) {
        EXPECT_EQ(ordinary.find(absent), -1) << absent;
    }

    ordinary.clear();
    EXPECT_EQ(ordinary.find("a[0]"), -1);
    EXPECT_EQ(ordinary.add("a[0]", 0, 1, 0), 0);
}

// Numbers start at 1, which leaves the sign free to mark a side of the synchronisation. ofId()
// disregards it, so -2 finds channel 2.
TEST_F(Tables, ChannelIdsStartAtOneAndUrgentOnesAreCounted) {
    EXPECT_EQ(ChannelInfo::add(true, false, "u", 0), 1);
    EXPECT_EQ(ChannelInfo::add(false, true, "b", 2), 2);
    EXPECT_EQ(ChannelInfo::urgentCount(), 1u);
    EXPECT_EQ(ChannelInfo::ofId(-2).name, "b");
    std::ostringstream out;
    ChannelInfo::print(out);
    EXPECT_EQ(out.str(), "Number of channels: 2\n  u (true, 1)\n  b (false, 2)\n  ");
    ChannelInfo::clear();
    EXPECT_EQ(ChannelInfo::urgentCount(), 0u);
    EXPECT_EQ(ChannelInfo::size(), 0u);
}

TEST(VerifierExceptions, MessagesPositionsAndBases) {
    EXPECT_STREQ(Bug(boost::format("value %1% is bad") % 3).what(), "value 3 is bad");
    EXPECT_THROW(throw Bug("x"), std::logic_error);
    // Bug derives from std::logic_error, so the inner handler lets it through to the outer one. As
    // a runtime error it could be swallowed by code that expects only failures of the model or its
    // limits.
    bool caughtAsRuntime = false;
    try {
        try {
            throw Bug("internal");
        } catch (const std::runtime_error&) {
            caughtAsRuntime = true;
        }
    } catch (const Bug&) {
    }
    EXPECT_FALSE(caughtAsRuntime);

    try {
        throw InitialStateUndefinedException();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The initial state is undefined");
    }
    EXPECT_EQ(CompileError("bad", 10, 20).getPosition(), QAMO::position_t(10, 20));
    EXPECT_EQ(CannotEvaluateExpression("bad", 3, 4).getPosition(), QAMO::position_t(3, 4));
    EXPECT_THROW(throw RuntimeError("limit"), std::runtime_error);
}

}  // namespace
