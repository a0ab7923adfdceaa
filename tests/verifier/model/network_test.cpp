// Edges, processes and the System: guards and updates on states, the
// finalised per-location data, hooks, the depth counter, preimages and the
// initial state.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dbm/constrain.h"
#include "dbm/unconstrained.h"
#include "tests/verifier/model/network_builder.h"
#include "verifier/model/bug.h"
#include "verifier/model/comma_expression.h"
#include "verifier/model/increment_meta.h"
#include "verifier/model/initial_state_undefined_exception.h"
#include "verifier/model/model_visitor.h"
#include "verifier/model/region.h"
#include "verifier/model/region_recorder.h"
#include "verifier/model/runtime_error.h"

namespace {

using namespace testnet;

// Builds tiny networks with NetworkBuilder and checks what the model classes make of them, on both
// sides of finish(). Expectations about filed edges, channel bits, loop entries and initial states
// hold only after that call, because it hands the edges to their processes and finalises the
// System. States then come from getInitialState() and are changed by delays, guards and updates,
// with single zone entries compared as encoded bounds. Clocks, variables and channels live in
// global tables shared by the whole process, so a test that needs different ones changes the
// tables before it builds its network.
class Network : public VerifierTest {
  protected:
    // The base SetUp runs first because it empties the tables and adds the reference clock as
    // index 0. The order of the calls then fixes the indices that the tests write as plain
    // numbers: x is clock 1, y is clock 2 and a is variable 0.
    void SetUp() override {
        VerifierTest::SetUp();
        ClockInfo::add("x");
        ClockInfo::add("y");
        VariableInfo::ordinary().add("a", 0, 10, 0);
    }
};

// One state is carried through testing, constraining, collecting resets and updating, so the order
// of the steps matters: each expectation builds on the zone that the step before it left.
TEST_F(Network, GuardsAreTestedOrAppliedAndUpdatesRun) {
    NetworkBuilder builder(2);
    Process* p = builder.process("P", 2);
    Location* l0 = builder.location(p, 0, "L0");
    Location* l1 = builder.location(p, 1, "L1");
    // x is assigned twice, first 1 and then 2, so that the checks below can tell whether the last
    // assignment wins.
    ExpressionRef update(new CommaExpression(
        ExpressionRef(new AssignVariable(0, constant(4))),
        ExpressionRef(new CommaExpression(ExpressionRef(new ResetClock(1, 1)),
                                          ExpressionRef(new ResetClock(1, 2))))));
    Edge* edge = builder.edge(p, l0, l1, clocks({constraint(1, 0, 3, false)}), 0, update);
    Edge* plain = builder.edge(p, l1, l0);
    base::Ref<System> system = builder.finish();

    StatePtr state(system->getInitialState());
    state->delay();
    // testGuard only asks whether some valuation satisfies x <= 3. The upper bound of x must still
    // be infinite afterwards, whereas constrainGuard below cuts the zone itself down to 3.
    EXPECT_TRUE(edge->testGuard(*state));
    EXPECT_EQ(entry(*state, 1, 0), dbm_infinity);
    EXPECT_TRUE(edge->constrainGuard(*state));
    EXPECT_EQ(entry(*state, 1, 0), dbm_le(3));

    // The -1 entries mark clocks without a reset. Only x changes, to 2 from its second assignment,
    // and y keeps its mark.
    float resets[3] = {-1, -1, -1};
    edge->collectResets(*state, resets, 3);
    EXPECT_EQ(resets[1], 2.0f);
    EXPECT_EQ(resets[2], -1.0f);
    EXPECT_EQ(state->getVariables()[0], 0);  // the indicator's own copy was written

    edge->applyUpdate(*state);
    EXPECT_EQ(state->getVariables()[0], 4);
    // An upper bound of 2 and a lower bound stored as 0 - x <= -2 together pin x to exactly 2.
    EXPECT_EQ(entry(*state, 1, 0), dbm_le(2));
    EXPECT_EQ(entry(*state, 0, 1), dbm_le(-2));

    plain->applyUpdate(*state);  // no update: nothing changes
    EXPECT_EQ(state->getVariables()[0], 4);

    // x is 2 here, so adding x >= 2 leaves the zone non-empty and the call returns true. The next
    // line then throws the zone away and starts from an unconstrained one. The pointer skips the
    // dimension word in front of the matrix.
    ASSERT_TRUE(dbm_constrain(state->zone + 1, 3, 0, 1, dbm_le(-2)));
    dbm_init_unconstrained(state->zone + 1, 3);
    // With x > 3 no valuation meets the guard x <= 3, so both guard calls have to report false.
    ASSERT_TRUE(dbm_constrain(state->zone + 1, 3, 0, 1, dbm_lt(-3)));  // x > 3
    EXPECT_FALSE(edge->testGuard(*state));
    EXPECT_FALSE(edge->constrainGuard(*state));

    std::ostringstream ids;
    plain->printIds(ids);
    EXPECT_EQ(ids.str(), "0 2\n");
    std::ostringstream debug;
    edge->printDebug(debug, 2);
    EXPECT_EQ(debug.str(), "\t\tP.L0->P.L1 { \t\tguard, tau, update }");
    EXPECT_THROW(edge->print(), Bug);
}

// Runs expressions against a recorder instead of the state: variable writes land in the recorder's
// copies, while clock assignments and clock constraints are only noted down. The wrapped state is
// compared at the end to show that nothing leaked through.
TEST_F(Network, RecordingStatesNeverTouchTheWrappedState) {
    VariableInfo::meta().add("#depth", 0, 100, 0);
    NetworkBuilder builder(1);
    builder.location(builder.process("P", 1), 0, "L");
    base::Ref<System> system = builder.finish();
    StatePtr state(system->getInitialState());

    RegionRecorder recorder(*state);
    AssignVariable(0, constant(9)).evaluate(&recorder);
    ResetClock(2, 5).evaluate(&recorder);
    EXPECT_TRUE(clocks({constraint(1, 0, 1, true)})->evaluate(recorder));
    IncrementMeta(0).evaluate(&recorder);
    EXPECT_EQ(recorder.getVariables()[0], 9);
    EXPECT_EQ(recorder.getMetaVariables()[0], 1);
    ASSERT_EQ(recorder.getAssignments().size(), 1u);
    EXPECT_EQ(recorder.getAssignments()[0], std::make_pair(2, 5));
    ASSERT_EQ(recorder.getConstraints().size(), 1u);
    EXPECT_EQ(recorder.getConstraints()[0].bound, dbm_lt(1));
    // The null pointer tells expressions that no zone is at hand. GuardTest, for one, then
    // evaluates its formula directly on the public state instead of on a clone.
    EXPECT_EQ(recorder.getSymbolicState(), nullptr);

    EXPECT_EQ(state->getVariables()[0], 0);
    EXPECT_EQ(state->getMetaVariables()[0], 0);
    EXPECT_EQ(entry(*state, 2, 0), dbm_le_zero);

    // The increment wraps from the largest to the smallest int32_t, and the declared range 0 to
    // 100 does not stop it.
    state->getMetaVariables()[0] = INT32_MAX;
    IncrementMeta(0).evaluate(state.get());
    EXPECT_EQ(state->getMetaVariables()[0], INT32_MIN);
}

// A loop entry is the location at which a path from the initial location closes a cycle. With
// L0->L1->L2 and an extra edge L2->L1, that is L1 alone, although L2 lies on the cycle too.
TEST_F(Network, FinaliseMarksLoopEntriesFromTheInitialLocation) {
    // (extra edge among L0..L2 after L0->L1->L2, or -1) -> loop entries
    struct Case {
        int from, to;
        std::vector<bool> entries;
    };
    const Case cases[] = {
        {-1, -1, {false, false, false}},
        {2, 0, {true, false, false}},
        {2, 1, {false, true, false}},
        {0, 0, {true, false, false}},
    };
    for (const Case& k : cases) {
        NetworkBuilder builder(3);
        Process* p = builder.process("P", 3);
        Location* l[3] = {builder.location(p, 0, "L0"), builder.location(p, 1, "L1"),
                          builder.location(p, 2, "L2")};
        // The self-loop case leaves out the chain, so L1 and L2 cannot be reached and must stay
        // unmarked.
        if (k.from == 0 && k.to == 0) {
            builder.edge(p, l[0], l[0]);
        } else {
            builder.edge(p, l[0], l[1]);
            builder.edge(p, l[1], l[2]);
            if (k.from >= 0) builder.edge(p, l[k.from], l[k.to]);
        }
        base::Ref<System> system = builder.finish();
        for (int n = 0; n < 3; ++n) EXPECT_EQ(l[n]->loopEntry, k.entries[n]) << k.from << k.to;
    }
}

// Covers how finish() sorts edges by location and by kind of channel. Binary channels set bits at
// the source location, urgent ones in a second set as well, while broadcast edges stay out of the
// bits.
TEST_F(Network, FinaliseFilesEdgesAndChannelBits) {
    // The first flag makes a channel urgent and the second makes it broadcast. The returned id is
    // used with a sign on edges, plus for send and minus for receive, and its bit position is the
    // id less one.
    const int32_t plain = ChannelInfo::add(false, false, "plain", 0);
    const int32_t urgent = ChannelInfo::add(true, false, "urgent", 0);
    const int32_t all = ChannelInfo::add(true, true, "all", 0);
    NetworkBuilder builder(2);
    Process* p = builder.process("P", 2);
    Location* l0 = builder.location(p, 0, "L0");
    Location* l1 = builder.location(p, 1, "L1");
    Edge* receiveUrgent = builder.edge(p, l0, l1, {}, -urgent);
    Edge* sendPlain = builder.edge(p, l0, l1, {}, plain);
    Edge* sendAll = builder.edge(p, l0, l0, {}, all);
    Edge* receiveAll = builder.edge(p, l1, l0, {}, -all);
    base::Ref<System> system = builder.finish();

    // The builder does not assign an edge's process, so it must have been filled in by finish().
    EXPECT_EQ(receiveUrgent->process, p);
    // Lists are indexed by location number and keep the order in which the edges were added. The
    // self-loop sendAll therefore appears in both the outgoing and the incoming list of L0.
    EXPECT_EQ(p->outgoing[0].size(), 3u);
    EXPECT_EQ(p->outgoing[0][1].get(), sendPlain);
    EXPECT_EQ(p->incoming[0].size(), 2u);
    EXPECT_EQ(p->incoming[0][0].get(), sendAll);
    EXPECT_EQ(p->incoming[0][1].get(), receiveAll);

    EXPECT_TRUE(l0->channelBits.receives(urgent - 1));
    EXPECT_TRUE(l0->urgentChannelBits.receives(urgent - 1));
    EXPECT_TRUE(l0->channelBits.sends(plain - 1));
    EXPECT_FALSE(l0->urgentChannelBits.sends(plain - 1));
    // A broadcast send does not wait for a partner, so it is listed in urgentBroadcastSends rather
    // than matched through bits.
    EXPECT_FALSE(l0->channelBits.sends(all - 1));
    ASSERT_EQ(l0->urgentEdges.size(), 1u);
    EXPECT_EQ(l0->urgentEdges[0].get(), receiveUrgent);
    ASSERT_EQ(l0->urgentBroadcastSends.size(), 1u);
    EXPECT_EQ(l0->urgentBroadcastSends[0].get(), sendAll);
    EXPECT_TRUE(l1->urgentBroadcastSends.empty());
    // The only edge leaving L1 receives on the broadcast channel, which sets no bit either.
    EXPECT_FALSE(l1->channelBits.any());
}

// Uses plain TEST because the bit sets are built directly and need none of the global tables.
TEST(ChannelBitsTest, WordsAndSynchronisation) {
    EXPECT_FALSE(ChannelBits(0).any());
    EXPECT_FALSE(ChannelBits(0).synchronisesWith(ChannelBits(0)));
    // Words hold 32 channels each, so 33 channels take two words and channel 32 becomes the lowest
    // bit of the second.
    ChannelBits bits(33);
    EXPECT_EQ(bits.send.size(), 2u);
    bits.setSend(32);
    EXPECT_EQ(bits.send[1], 1u);
    ChannelBits sender(8), receiver(8), otherSender(8);
    sender.setSend(4);
    receiver.setReceive(4);
    otherSender.setSend(4);
    EXPECT_TRUE(sender.synchronisesWith(receiver));
    EXPECT_TRUE(receiver.synchronisesWith(sender));
    // Two senders on the same channel do not match; one side has to receive.
    EXPECT_FALSE(sender.synchronisesWith(otherSender));
}

TEST_F(Network, LocationTableHasFixedRoom) {
    // A full table answers with null instead of growing, and with room for zero locations the very
    // first add is already refused.
    EXPECT_EQ(LocationTable(0).add(0, 0, "L", false, false), nullptr);
    EXPECT_NO_THROW(System(65535));
    try {
        System tooLarge(65536);
        // Reached only if the constructor accepts 65536 locations, one more than the limit.
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Cannot handle systems with more than 65535 locations");
    }
    LocationTable table(2);
    Location* first = table.add(0, 0, "A", false, false);
    Location* second = table.add(0, 1, "B", true, false);
    EXPECT_EQ(table.add(0, 2, "C", false, false), nullptr);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(0), first);
    EXPECT_EQ(second->globalIndex, 1);
    std::ostringstream out;
    first->print(out);
    EXPECT_EQ(out.str(), "{ }\n");
}

// Hooks added one after another are chained into a single expression, and the depth counter relies
// on the global meta table to see whether it was added before.
TEST_F(Network, HooksRunInOrderAndTheDepthCounterIsAddedOnce) {
    base::Ref<System> system(new System(0));
    std::vector<std::string> log;
    system->addAfterUpdate(ExpressionRef(new Logged("a", 1, &log)));
    system->addAfterUpdate(ExpressionRef(new Logged("b", 2, &log)));
    // The chain yields the value of its last hook. A null state is fine here because Logged does
    // not look at it.
    EXPECT_EQ(system->getAfterUpdate()->evaluate(nullptr), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(system->getBeforeUpdate());

    base::Ref<System> counted(new System(0));
    counted->addDepthCounter();
    counted->addDepthCounter();
    ASSERT_EQ(VariableInfo::meta().size(), 1u);
    EXPECT_EQ(VariableInfo::meta()[0].name, "#depth");
    EXPECT_EQ(VariableInfo::meta()[0].upper, 2147483647);
    // The cast succeeds only when the hook is the bare increment. A second increment chained to it
    // would show up as another expression type.
    EXPECT_NE(dynamic_cast<IncrementMeta*>(counted->getAfterUpdate().get()), nullptr);

    // The meta table is shared between Systems, so the entry left by the previous one keeps this
    // System from getting a variable or a hook.
    base::Ref<System> third(new System(0));
    third->addDepthCounter();  // "#depth" is there already
    EXPECT_FALSE(third->getAfterUpdate());
}

// Steps backwards over an edge: from a zone after the edge to the clock values before it. The
// state supplies the locations and variables and must come out unchanged, which the clone taken
// beforehand verifies.
TEST_F(Network, PreimageUndoesAssignmentsAndAppliesSourceConstraints) {
    NetworkBuilder builder(2);
    Process* p = builder.process("P", 2);
    Location* l0 = builder.location(p, 0, "L0", clocks({constraint(2, 0, 10, false)}));
    Location* l1 = builder.location(p, 1, "L1");
    // The last assignment decides what the target must allow. If x := 1 were undone first, it
    // would contradict x = 2 in the target and the result would wrongly be empty.
    ExpressionRef update(new CommaExpression(ExpressionRef(new ResetClock(1, 1)),
                                             ExpressionRef(new ResetClock(1, 2))));
    Edge* resetting = builder.edge(p, l0, l1, clocks({constraint(2, 0, 4, true)}), 0, update);
    Edge* silent = builder.edge(p, l0, l1);
    base::Ref<System> system = builder.finish();
    StatePtr state(system->getInitialState());
    state->delay();
    StatePtr before(SymbolicState::clone(state.get()));

    // The target zone: x = 2 and y <= 3.
    int32_t* target = region::allocate(3, true);
    ASSERT_TRUE(region::constrain(target, 1, 0, 2, false));
    ASSERT_TRUE(region::constrain(target, 0, 1, -2, false));
    ASSERT_TRUE(region::constrain(target, 2, 0, 3, false));
    // The edge array ends with a null pointer in place of a length.
    Edge* edges[] = {resetting, nullptr};
    EXPECT_TRUE(system->preimage(*state, ConstEdgeArray(edges), target));
    // x is free again; y < 4 from the guard, y <= 10 from the invariant.
    int32_t* expected = region::allocate(3, true);
    ASSERT_TRUE(region::constrain(expected, 2, 0, 3, false));
    EXPECT_TRUE(region::equal(target, expected));
    EXPECT_TRUE(state->equal(*before));

    int32_t* untouched = region::copy(expected);
    Edge* none[] = {silent, nullptr};
    system->preimage(*state, ConstEdgeArray(none), untouched);
    EXPECT_TRUE(region::equal(untouched, expected));  // y <= 10 adds nothing

    // A target the assignment cannot reach becomes empty.
    int32_t* unreachable = region::allocate(3, true);
    ASSERT_TRUE(region::constrain(unreachable, 0, 1, -3, false));  // x >= 3
    system->preimage(*state, ConstEdgeArray(edges), unreachable);
    EXPECT_TRUE(region::isEmpty(unreachable));
    for (int32_t* r : {target, expected, untouched, unreachable}) region::destroy(r);
}

class Walk : public ModelVisitor {
  public:
    void visitSystem(System*) override { seen += "S"; }
    void visitProcess(Process* p) override { seen += p->name; }
    void visitLocation(Location* l) override { seen += l->name; }
    void visitEdge(Edge* e) override { seen += std::string("e").append(std::to_string(e->index)); }
    std::string seen;
};

// The expected string shows the order: a process's locations, then its edges, then the process
// itself, and the System last. Edge numbers start again at zero in each process.
TEST_F(Network, VisitorsSeeContainedElementsFirst) {
    NetworkBuilder builder(3);
    Process* p = builder.process("P", 2);
    Location* a = builder.location(p, 0, "a");
    Location* b = builder.location(p, 1, "b");
    builder.edge(p, a, b);
    builder.edge(p, b, a);
    Process* q = builder.process("Q", 1);
    builder.location(q, 0, "c");
    base::Ref<System> system = builder.finish();
    Walk walk;
    system->accept(walk);
    EXPECT_EQ(walk.seen, "abe0e1PcQS");
    // The base visitor can be used as it is, so a subclass overrides just the visits it needs.
    ModelVisitor nothing;
    system->accept(nothing);

    std::ostringstream out;
    system->print(out);
    // The prefix is exactly 50 characters long, so a change to the expected text needs a new
    // length as well.
    EXPECT_EQ(out.str().substr(0, 50), "The system has 2 processes.\n\nProcess: P\n  Process ");
}

TEST_F(Network, InitialStateStartsAtZeroWithInitialValues) {
    VariableInfo::ordinary().add("b", -5, 5, -2);
    VariableInfo::meta().add("m", 0, 5, 4);
    NetworkBuilder builder(3);
    Process* p = builder.process("P", 2);
    builder.location(p, 0, "A");
    builder.location(p, 1, "B");
    // The builder makes the first location added the initial one. This override must come before
    // the initial state is requested.
    p->initial = p->locations[1];
    Process* q = builder.process("Q", 1);
    builder.location(q, 0, "C");
    base::Ref<System> system = builder.finish();

    StatePtr first(system->getInitialState());
    StatePtr second(system->getInitialState());
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(first->equal(*second));
    EXPECT_EQ(first->getLocation(0)->name, "B");
    EXPECT_EQ(first->getVariables()[1], -2);
    EXPECT_EQ(first->getMetaVariables()[0], 4);
    // All nine entries being <= 0 means that every clock is zero and no two clocks differ.
    for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(first->zone[1 + k], dbm_le_zero);
}

// Smallest possible zone: dimension 1, followed by the single diagonal entry.
TEST_F(Network, InitialStateOfOnlyTheReferenceClock) {
    ClockInfo::clear();
    ClockInfo::add("t(0)");
    NetworkBuilder builder(1);
    builder.location(builder.process("P", 1), 0, "A");
    base::Ref<System> system = builder.finish();
    StatePtr state(system->getInitialState());
    EXPECT_EQ(state->zone[0], 1);
    EXPECT_EQ(state->zone[1], dbm_le_zero);
}

// Both ways of failing, an invariant that is false and one that throws, must hand the half-built
// state back to the System. The free count of 1 shows that it was not lost.
TEST_F(Network, UndefinedInitialStateGoesBackToTheFreeList) {
    NetworkBuilder builder(1);
    // x >= 1 cannot hold where every clock is 0.
    builder.location(builder.process("P", 1), 0, "A", clocks({constraint(0, 1, -1, false)}));
    base::Ref<System> system = builder.finish();
    EXPECT_THROW(system->getInitialState(), InitialStateUndefinedException);
    EXPECT_EQ(system->freeStateCount(), 1u);

    NetworkBuilder failing(1);
    failing.location(failing.process("P", 1), 0, "A", data(ExpressionRef(new Failing())));
    base::Ref<System> broken = failing.finish();
    EXPECT_THROW(broken->getInitialState(), CannotEvaluateExpression);
    EXPECT_EQ(broken->freeStateCount(), 1u);
}

}  // namespace
