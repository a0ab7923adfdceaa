// The state text of the protocol: exact form, hidden items, reading back.

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "dbm/constrain.h"
#include "dbm/unconstrained.h"
#include "tests/verifier/model/network_builder.h"
#include "verifier/model/region.h"
#include "verifier/model/state_text_reader.h"

namespace {

using namespace testnet;

// Tests that call build() register their clocks and variables in the global tables first, since
// the system takes them from there. The expected texts count on x getting index 1, right after the
// reference clock 0.
class StateText : public VerifierTest {
  protected:
    // Processes P and Q with locations 0..2 each; clocks as each test adds.
    base::Ref<System> build() {
        NetworkBuilder builder(6);
        Process* p = builder.process("P", 3);
        for (int n = 0; n < 3; ++n)
            builder.location(p, n, std::string("p").append(std::to_string(n)));
        Process* q = builder.process("Q", 3);
        for (int n = 0; n < 3; ++n)
            builder.location(q, n, std::string("q").append(std::to_string(n)));
        return builder.finish();
    }

    static std::string text(const SymbolicState& state, bool minimal) {
        std::ostringstream out;
        state.print(out, minimal);
        return out.str();
    }

    // The reader returns a raw state, which StatePtr takes into ownership. If it throws there is
    // nothing to wrap, so the reader itself has to give the state back; the test of bad texts
    // counts on this.
    static StatePtr read(System& system, const std::string& text) {
        std::istringstream in(text);
        StreamStateTextInput input(in);
        return StatePtr(readStateText(system, input));
    }
};

// The text gives one location number per process, then zone entries as row, column and bound, then
// the variables, each part closed by a dot. The clocks 0 and x make 2 * 2 = 4 entries, diagonal
// included. There are no variables, so the last part is a bare dot.
TEST_F(StateText, FullFormOfASmallState) {
    ClockInfo::add("x");
    base::Ref<System> system = build();
    StatePtr state(system->getInitialState());
    state->setLocation(1, system->processes[1]->locations[2]);
    state->delay();
    // A triple i, j, bound limits clock i minus clock j, so this one is x <= 3. The last argument
    // counts triples, not integers.
    ASSERT_TRUE(state->constrain(std::array<int32_t, 3>{1, 0, dbm_le(3)}.data(), 1));
    EXPECT_EQ(text(*state, false),
              "0\n2\n.\n"
              "0\n0\n0\n.\n"
              "0\n1\n0\n.\n"
              "1\n0\n6\n.\n"
              "1\n1\n0\n.\n"
              ".\n"
              ".\n");
}

// A raw bound is twice its value, plus one if it is not strict. So x < 3 is 6 and prints as 7,
// while 0 - x <= -2 is 2 * -2 + 1 = -3 and prints as -4. The minimal form drops the diagonal.
TEST_F(StateText, BoundsAreWrittenWithTheLowestBitInverted) {
    ClockInfo::add("x");
    base::Ref<System> system = build();
    StatePtr state(system->getInitialState());
    state->delay();
    const int32_t triples[] = {1, 0, dbm_lt(3), 0, 1, dbm_le(-2)};
    ASSERT_TRUE(state->constrain(triples, 2));
    EXPECT_EQ(text(*state, true),
              "0\n0\n.\n"
              "0\n1\n-4\n.\n"
              "1\n0\n7\n.\n"
              ".\n.\n");
}

TEST_F(StateText, HiddenClockAndMetaVariablesAreLeftOut) {
    ClockInfo::add("x");
    tauClockIndex = ClockInfo::add("#tau");
    VariableInfo::ordinary().add("a", 0, 9, 4);
    VariableInfo::meta().add("#depth", 0, 99, 0);
    VariableInfo::meta().add("cost", 0, 99, 8);
    base::Ref<System> system = build();
    StatePtr state(system->getInitialState());
    state->delay();  // x and #tau stay equal
    ASSERT_TRUE(state->constrain(std::array<int32_t, 3>{1, 0, dbm_le(3)}.data(), 1));
    EXPECT_EQ(text(*state, false),
              "0\n0\n.\n"
              "0\n0\n0\n.\n0\n1\n0\n.\n1\n0\n6\n.\n1\n1\n0\n.\n"
              ".\n4\n8\n.\n");
    // As if #tau did not exist: without freeing it, x would only be bound
    // through its class with #tau.
    EXPECT_EQ(text(*state, true),
              "0\n0\n.\n"
              "0\n1\n0\n.\n1\n0\n6\n.\n"
              ".\n4\n8\n.\n");
}

TEST_F(StateText, BothFormsReadBackToTheSameState) {
    ClockInfo::add("x");
    ClockInfo::add("y");
    VariableInfo::ordinary().add("a", -9, 9, -3);
    VariableInfo::meta().add("m", 0, 9, 5);
    base::Ref<System> system = build();
    StatePtr state(system->getInitialState());
    state->setLocation(1, system->processes[1]->locations[1]);
    // zone[0] holds the dimension, so the bounds start one word later; the 3 counts the reference
    // clock as well as x and y.
    dbm_init_unconstrained(state->zone + 1, 3);
    // These say x < 7, y - x <= -1 and 0 - y < -2, which leaves 2 < y < 6 and 3 < x < 7. Strict,
    // non-strict, negative and difference bounds thus all pass through the text.
    const int32_t triples[] = {1, 0, dbm_lt(7), 2, 1, dbm_le(-1), 0, 2, dbm_lt(-2)};
    ASSERT_TRUE(state->constrain(triples, 3));
    for (bool minimal : {false, true}) {
        StatePtr back = read(*system, text(*state, minimal));
        EXPECT_TRUE(back->equal(*state)) << text(*state, minimal);
        EXPECT_EQ(back->getMetaVariables()[0], 5);
        EXPECT_EQ(text(*back, minimal), text(*state, minimal));
        EXPECT_EQ(back->traceId, -1);
    }
}

TEST_F(StateText, ReadingKeepsTheHiddenClockFreeAndHiddenMetaInitial) {
    ClockInfo::add("x");
    tauClockIndex = ClockInfo::add("#tau");
    VariableInfo::meta().add("#depth", 0, 99, 0);
    base::Ref<System> system = build();
    SymbolicState* recycled = system->getInitialState();
    // The 42 stays behind in the freed block, which the reader may be given again. The text has no
    // line for #depth, so it is 0 only if the reader sets the hidden variable itself.
    recycled->getMetaVariables()[0] = 42;
    SymbolicState::release(recycled);
    StatePtr back = read(*system, "0\n0\n.\n1\n0\n6\n.\n.\n.\n");
    EXPECT_EQ(back->getMetaVariables()[0], 0);
    EXPECT_EQ(entry(*back, 1, 0), dbm_le(3));
    EXPECT_EQ(entry(*back, 2, 0), dbm_infinity);
}

TEST_F(StateText, BadTextsGiveTheirMessagesAndReleaseTheState) {
    ClockInfo::add("x");
    VariableInfo::ordinary().add("a", 0, 9, 0);
    base::Ref<System> system = build();
    // A valid text here has two locations, any constraints and one value for a. In the last but
    // one case 4 decodes to x <= 2 and -6 to x >= 3; in the last, -2 decodes to x - x <= -1.
    // Neither zone has a point.
    const std::pair<std::string, std::string> cases[] = {
        {"-1\n0\n.\n.\n0\n.\n", "Bad control state"},
        {"3\n0\n.\n.\n0\n.\n", "State inconsistent with current system"},
        {"0\n0\n0\n.\n0\n.\n", "No terminating . after control state"},
        {"0\n0\n.\n-1\n0\n2\n.\n.\n0\n.\n", "Bad constraint"},
        {"0\n0\n.\n1\n2\n2\n.\n.\n0\n.\n", "State inconsistent with current system"},
        {"0\n0\n.\n1\n0\n2\nx\n.\n0\n.\n", "No terminating . after constraint"},
        {"0\n0\n.\n.\n0\n0\n", "No terminating . after integer assignment"},
        {"0\n0\n.\n.\n.\n", "Bad integer value"},
        {"zero\n", "Bad integer value"},
        {"0\n0\n.\n1\n0\n99999999999\n.\n.\n0\n.\n", "Bad integer value"},
        // Outside values that would overflow the bounds, and empty zones.
        {"0\n0\n.\n1\n0\n536870912\n.\n.\n0\n.\n", "Bad constraint"},
        {"0\n0\n.\n0\n1\n-536870912\n.\n.\n0\n.\n", "Bad constraint"},
        {"0\n0\n.\n1\n0\n2147483647\n.\n.\n0\n.\n", "Bad constraint"},
        {"0\n0\n.\n1\n0\n4\n.\n0\n1\n-6\n.\n.\n0\n.\n", "Empty zone in state"},
        {"0\n0\n.\n1\n1\n-2\n.\n.\n0\n.\n", "Empty zone in state"},
    };
    for (const auto& [input, message] : cases) {
        try {
            read(*system, input);
            ADD_FAILURE() << "accepted: " << input;
        } catch (const StateTextError& e) {
            EXPECT_EQ(e.what(), message) << input;
        }
    }
    EXPECT_EQ(system->freeStateCount(), 1u);  // one block, released every time
}

TEST_F(StateText, LooseDiagonalOrLowerBoundsMeanNonNegativeClocks) {
    ClockInfo::add("x");
    base::Ref<System> system = build();
    // x - x <= 4 and x >= -3 say nothing beyond x >= 0; 7 is x < 3.
    StatePtr state = read(*system, "1\n0\n.\n1\n1\n8\n.\n0\n1\n6\n.\n1\n0\n7\n.\n.\n.\n");
    EXPECT_EQ(entry(*state, 1, 1), dbm_le_zero);
    EXPECT_EQ(entry(*state, 0, 1), dbm_le_zero);
    EXPECT_EQ(entry(*state, 1, 0), dbm_lt(3));
    EXPECT_EQ(state->getLocation(0)->number, 1);
}

TEST_F(StateText, EdgeLines) {
    NetworkBuilder builder(8);
    Process* processes[4];
    for (int k = 0; k < 4; ++k) {
        processes[k] = builder.process(std::string("P").append(std::to_string(k)), 2);
        builder.location(processes[k], 0, "a");
        builder.location(processes[k], 1, "b");
    }
    // The only edge sits in the process of index 3, so the process stands out in the printed line
    // from location numbers, which stop at 1.
    Edge* edge = builder.edge(processes[3], processes[3]->locations[0], processes[3]->locations[1]);
    base::Ref<System> system = builder.finish();
    std::ostringstream out;
    edge->printIds(out);
    EXPECT_EQ(out.str(), "3 1\n");
}

}  // namespace
