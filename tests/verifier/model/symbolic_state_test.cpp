// Symbolic states: block layout, the free list, copies, time, invariants,
// urgency and the relation of states.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "dbm/constrain.h"
#include "dbm/delay.h"
#include "dbm/unconstrained.h"
#include "tests/verifier/model/network_builder.h"
#include "verifier/model/bug.h"
#include "verifier/model/region.h"

namespace {

using namespace testnet;

// States are locals of the tests and go before the fixture's members. This order matters:
// releasing a state puts its block on the free list of the system, which must still exist.
class States : public VerifierTest {
  protected:
    // Clocks x, y; variables a (initially 3) and meta m (7); processes P
    // (A with invariant x <= 5, B committed) and Q (C, D urgent).
    void SetUp() override {
        VerifierTest::SetUp();
        ClockInfo::add("x");
        ClockInfo::add("y");
        VariableInfo::ordinary().add("a", 0, 10, 3);
        VariableInfo::meta().add("m", 0, 10, 7);
        NetworkBuilder builder(4);
        Process* p = builder.process("P", 2);
        a = builder.location(p, 0, "A", clocks({constraint(1, 0, 5, false)}));
        b = builder.location(p, 1, "B", {}, true);
        Process* q = builder.process("Q", 2);
        c = builder.location(q, 0, "C");
        d = builder.location(q, 1, "D", {}, false, true);
        builder.edge(p, a, b);
        system = builder.finish();
    }

    StatePtr initial() { return StatePtr(system->getInitialState()); }

    base::Ref<System> system;
    Location *a, *b, *c, *d;
};

TEST_F(States, BlockHoldsObjectLocationsVectorsAndZoneInOrder) {
    // After the object come two location pointers of two words each, a count and one value for
    // each variable vector, and the zone as its dimension plus 3 * 3 bounds: 4 + 2 + 2 + 10 = 18
    // words. The total is rounded up to an even number, 37 to 38 for example, so a block is a
    // whole number of 8-byte units.
    const uint32_t words = static_cast<uint32_t>(sizeof(SymbolicState) / 4) + 2 * 2 + 2 + 2 + 10;
    EXPECT_EQ(SymbolicState::sizeInWords(*system), (words + 1) & ~1u);
    EXPECT_EQ(system->stateSizeInBytes(), 4 * SymbolicState::sizeInWords(*system));

    StatePtr state(SymbolicState::allocate(*system));
    EXPECT_EQ(state->storeFlag, 0u);
    EXPECT_EQ(state->traceId, -1);
    EXPECT_EQ(state->processCount, 2u);
    EXPECT_EQ(state->system, system.get());
    auto* afterLocations = reinterpret_cast<int32_t*>(state->locations() + 2);
    EXPECT_EQ(reinterpret_cast<int32_t*>(state->variables), afterLocations);
    EXPECT_EQ(state->variables->count, 1);
    EXPECT_EQ(reinterpret_cast<int32_t*>(state->metaVariables), afterLocations + 2);
    EXPECT_EQ(state->metaVariables->count, 1);
    EXPECT_EQ(state->zone, afterLocations + 4);
    EXPECT_EQ(state->zone[0], 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(state->locations()) % 8, 0u);
    EXPECT_EQ(state->getSymbolicState(), state.get());
}

// The second state is released last and so handed out first. allocate() returns the block as it
// was left, with trace number, flag, values and bounds, so a caller must fill in whatever it
// relies on.
TEST_F(States, FreeListIsLastInFirstOutAndKeepsContents) {
    SymbolicState* first = system->getInitialState();
    SymbolicState* second = SymbolicState::clone(first);
    second->traceId = 12;
    second->storeFlag = 1;
    second->getVariables()[0] = 9;
    second->setLocation(0, b);
    second->delay();
    SymbolicState::release(first);
    SymbolicState::release(second);
    EXPECT_EQ(system->freeStateCount(), 2u);

    StatePtr again(SymbolicState::allocate(*system));
    EXPECT_EQ(again.get(), second);
    EXPECT_EQ(again->traceId, 12);
    EXPECT_EQ(again->storeFlag, 1u);
    EXPECT_EQ(again->getVariables()[0], 9);
    EXPECT_EQ(again->getLocation(0), b);
    EXPECT_EQ(entry(*again, 1, 0), dbm_infinity);
    StatePtr other(SymbolicState::allocate(*system));
    EXPECT_EQ(other.get(), first);
    EXPECT_EQ(system->freeStateCount(), 0u);
}

// The free block was made for one meta variable and is too short once there are two. The free
// count of 0 and the meta count of 2 together show that it was dropped rather than reused.
TEST_F(States, BlocksOfAnOldLayoutAreNotHandedOutAgain) {
    SymbolicState::release(system->getInitialState());
    ASSERT_EQ(system->freeStateCount(), 1u);
    system->addDepthCounter();  // one more meta variable: a longer block
    StatePtr state(system->getInitialState());
    EXPECT_EQ(system->freeStateCount(), 0u);
    EXPECT_EQ(state->metaVariables->count, 2);
    EXPECT_EQ(state->getMetaVariables()[1], 0);
}

TEST_F(States, ClonesCopyEverythingButCloneWithoutZoneKeepsTheBlocksBounds) {
    StatePtr state = initial();
    state->traceId = 4;
    state->storeFlag = 1;
    state->getMetaVariables()[0] = 2;
    StatePtr copy(SymbolicState::clone(state.get()));
    EXPECT_TRUE(copy->equal(*state));
    EXPECT_EQ(copy->traceId, 4);
    EXPECT_EQ(copy->storeFlag, 1u);
    EXPECT_EQ(copy->getMetaVariables()[0], 2);

    copy->delay();
    // release() on the pointer only gives up ownership; SymbolicState::release then puts the block
    // on the free list. The next clone lands in it, and as cloneWithoutZone writes no bounds, x is
    // still unbounded there although the source has x = 0. The caller must write the zone before
    // using it.
    SymbolicState* delayed = copy.release();
    SymbolicState::release(delayed);
    StatePtr partial(SymbolicState::cloneWithoutZone(state.get()));
    ASSERT_EQ(partial.get(), delayed);
    EXPECT_TRUE(partial->equalDiscrete(*state));
    EXPECT_EQ(entry(*partial, 1, 0), dbm_infinity);  // the delayed bounds

    // A vector of 64-bit words gives the alignment the location pointers need, and halving the
    // word count is exact because it is even. The placed state lives in the vector, so it is not
    // released to the system.
    std::vector<uint64_t> memory(SymbolicState::sizeInWords(*system) / 2);
    SymbolicState* placed = SymbolicState::cloneInto(state.get(), memory.data());
    EXPECT_TRUE(placed->equal(*state));
    EXPECT_EQ(placed->traceId, 4);
}

TEST_F(States, CloneInARecycledBlockHasOnlyTheSourcesContents) {
    StatePtr state = initial();
    state->setLocation(0, b);
    state->setLocation(1, d);
    state->getVariables()[0] = 9;
    state->getMetaVariables()[0] = 5;
    state->traceId = 7;
    state->storeFlag = 1;
    state->delay();
    ASSERT_TRUE(state->constrain(std::array<int32_t, 3>{1, 0, dbm_le(4)}.data(), 1));

    // The recycled block gets different values first, so that a field the clone fails to copy
    // shows up as a leftover.
    SymbolicState* recycled = system->getInitialState();
    recycled->getVariables()[0] = 1;
    recycled->getMetaVariables()[0] = 2;
    SymbolicState::release(recycled);
    StatePtr copy(SymbolicState::clone(state.get()));
    ASSERT_EQ(copy.get(), recycled);
    EXPECT_TRUE(copy->equal(*state));
    EXPECT_EQ(copy->getMetaVariables()[0], 5);
    EXPECT_EQ(copy->traceId, 7);
    EXPECT_EQ(copy->storeFlag, 1u);
    // The copy works on its own block.
    copy->getVariables()[0] = 3;
    copy->setLocation(0, a);
    ASSERT_TRUE(copy->constrain(std::array<int32_t, 3>{1, 0, dbm_le(1)}.data(), 1));
    EXPECT_EQ(state->getVariables()[0], 9);
    EXPECT_EQ(state->getLocation(0), b);
    EXPECT_EQ(entry(*state, 1, 0), dbm_le(4));
}

TEST_F(States, DelayAndInvariantsAgreeWithTheZoneLibrary) {
    StatePtr state = initial();
    EXPECT_EQ(state->getVariables()[0], 3);
    EXPECT_EQ(state->getMetaVariables()[0], 7);
    // Nine bounds of <= 0 describe the single point where both clocks are 0. The zone library then
    // takes the same steps on this plain matrix, and the bytes are compared after each one.
    std::vector<dbm_bound_t> expected(9, dbm_le_zero);
    EXPECT_EQ(std::memcmp(state->zone + 1, expected.data(), sizeof(dbm_bound_t) * 9), 0);

    state->delay();
    dbm_future(expected.data(), 3);
    EXPECT_EQ(std::memcmp(state->zone + 1, expected.data(), sizeof(dbm_bound_t) * 9), 0);
    EXPECT_TRUE(state->isUnbounded());

    EXPECT_TRUE(state->checkInvariants());
    ASSERT_TRUE(dbm_constrain(expected.data(), 3, 1, 0, dbm_le(5)));
    EXPECT_EQ(std::memcmp(state->zone + 1, expected.data(), sizeof(dbm_bound_t) * 9), 0);
    EXPECT_FALSE(state->isUnbounded());

    // x >= 6 cannot meet x <= 5, so the library reports an empty zone, and the matrix has to be
    // set up anew. On the fresh one x >= 6 fits, and it is the invariant of A that empties it.
    ASSERT_TRUE(dbm_constrain(state->zone + 1, 3, 0, 1, dbm_le(-6)) == false);
    dbm_init_unconstrained(state->zone + 1, 3);
    ASSERT_TRUE(dbm_constrain(state->zone + 1, 3, 0, 1, dbm_le(-6)));
    EXPECT_FALSE(state->checkInvariants());

    // No invariants: true and the zone unchanged.
    state->setLocation(0, b);
    dbm_init_unconstrained(state->zone + 1, 3);
    EXPECT_TRUE(state->checkInvariants());
    EXPECT_EQ(entry(*state, 1, 0), dbm_infinity);
}

// The delay filter's invariants: when every invariant is constant upper
// bounds they are applied in one pass (after the delay, when time passes),
// otherwise one by one; either way the zone, or the emptiness, is that of
// delaying and checking the invariants one after another.
TEST_F(States, InvariantsInOnePassAreThoseCheckedOneByOne) {
    ClockInfo::add("z");
    NetworkBuilder builder(6);
    Process* p = builder.process("P", 3);
    Location* bounds = builder.location(
        p, 0, "U", clocks({constraint(1, 0, 5, false), constraint(2, 0, 3, true)}));
    Location* plain = builder.location(p, 1, "V");
    Location* lower = builder.location(p, 2, "W", clocks({constraint(0, 1, -2, false)}));
    Process* q = builder.process("Q", 3);
    Location* more = builder.location(q, 0, "X", clocks({constraint(3, 0, 4, false)}));
    // This is y <= a, with a at its initial 3 in these states. It is an upper bound, but its value
    // depends on the state, so it cannot be kept as a constant with the location.
    Location* byValue =
        builder.location(q, 1, "Y",
                         TCTLExpressionRef(new ClockExpr(ClockConstraint(
                             constant(2), constant(0), ExpressionRef(new VariableValue(0)), false,
                             {2}, {0}, 0, 10))));
    Location* none = builder.location(q, 2, "Z");
    base::Ref<System> net = builder.finish();
    EXPECT_TRUE(bounds->hasInvariantBounds);
    EXPECT_TRUE(plain->hasInvariantBounds);
    EXPECT_FALSE(lower->hasInvariantBounds);
    EXPECT_FALSE(byValue->hasInvariantBounds);

    std::mt19937 rng(12);
    int emptied = 0;
    for (Location* first : {bounds, plain, lower}) {
        for (Location* second : {more, byValue, none}) {
            for (int round = 0; round < 200; ++round) {
                StatePtr state(net->getInitialState());
                state->setLocation(0, first);
                state->setLocation(1, second);
                // A zone of the three clocks, constrained by a few random bounds.
                dbm_bound_t* m = state->zone + 1;
                dbm_init_unconstrained(m, 4);
                bool nonEmpty = true;
                for (int k = 0; k < 4 && nonEmpty; ++k) {
                    const auto i = static_cast<uint32_t>(rng() % 4);
                    const auto j = static_cast<uint32_t>(rng() % 4);
                    if (i == j) continue;
                    // Upper bounds (j == 0) get c from 0 to 8, the other entries from -4 to 4. For
                    // i == 0 the sign is turned: c = 3 asks for clock j >= 3, as 0 minus clock j
                    // <= -3.
                    const int32_t c = static_cast<int32_t>(rng() % 9) - (j == 0 ? 0 : 4);
                    nonEmpty =
                        dbm_constrain(m, 4, i, j, dbm_bound(i == 0 ? -c : c, rng() % 2 == 0));
                }
                if (!nonEmpty) continue;
                for (const bool delay : {false, true}) {
                    // Both ways start from clones, since each changes the zone it works on. This
                    // one delays before it checks; the other order would let time lift the upper
                    // bounds again.
                    StatePtr expected(SymbolicState::clone(state.get()));
                    if (delay) expected->delay();
                    const bool holds = expected->checkInvariants();
                    StatePtr fast(SymbolicState::clone(state.get()));
                    ASSERT_EQ(fast->applyInvariants(delay), holds);
                    // Bounds are compared only while the zone has points. Once it is empty, the
                    // two ways need to agree on the result alone.
                    if (holds) {
                        ASSERT_TRUE(fast->equal(*expected));
                    } else {
                        ++emptied;
                    }
                }
            }
        }
    }
    // Makes sure the random zones reach the failing branch often enough for agreement on emptiness
    // to mean something.
    EXPECT_GT(emptied, 50);
}

TEST_F(States, CommittedUrgentAndLoopEntryTests) {
    StatePtr state = initial();
    EXPECT_FALSE(state->isCommitted());
    EXPECT_FALSE(state->isUrgentOrCommitted());
    state->setLocation(1, d);
    EXPECT_FALSE(state->isCommitted());
    EXPECT_TRUE(state->isUrgentOrCommitted());
    state->setLocation(0, b);
    EXPECT_TRUE(state->isCommitted());

    EXPECT_FALSE(state->noLoopEntryTargets(ConstEdgeArray::empty));
    // The array ends with a null pointer and holds just the edge from A to B. The answer turns on
    // the flag of the target B, while the empty array above answers false.
    Edge* edges[] = {system->processes[0]->edges[0].get(), nullptr};
    EXPECT_TRUE(state->noLoopEntryTargets(ConstEdgeArray(edges)));
    b->loopEntry = true;
    EXPECT_FALSE(state->noLoopEntryTargets(ConstEdgeArray(edges)));
}

// The result is made of two bits: 1 if this state covers the other, 2 if the other covers it, so 3
// for both and 0 for neither. Locations and variables must agree first: a = 4 against 3 gives 0 in
// spite of equal zones. With a cost function set, covering also needs a cost that is no higher, so
// equal zones with costs 1 and 2 give 1, and a larger zone costing 5 against 0 gives 0.
TEST_F(States, RelationFollowsZonesAndCosts) {
    StatePtr small = initial();
    StatePtr large(SymbolicState::clone(small.get()));
    large->delay();
    large->getMetaVariables()[0] = 1;  // meta variables do not count
    EXPECT_TRUE(large->equalDiscrete(*small));
    EXPECT_EQ(large->relation(*small), 1u);
    EXPECT_EQ(small->relation(*large), 2u);
    StatePtr same(SymbolicState::clone(small.get()));
    EXPECT_EQ(same->relation(*small), 3u);
    same->getVariables()[0] = 4;
    EXPECT_FALSE(same->equalDiscrete(*small));
    EXPECT_EQ(same->relation(*small), 0u);

    // The cost is the meta variable m.
    SymbolicState::setCostFunction([](const SymbolicState* s) { return s->getMetaVariables()[0]; });
    StatePtr cheap(SymbolicState::clone(small.get()));
    StatePtr dear(SymbolicState::clone(small.get()));
    cheap->getMetaVariables()[0] = 1;
    dear->getMetaVariables()[0] = 2;
    EXPECT_EQ(cheap->relation(*dear), 1u);
    EXPECT_EQ(dear->relation(*cheap), 2u);
    dear->getMetaVariables()[0] = 1;
    EXPECT_EQ(dear->relation(*cheap), 3u);
    large->getMetaVariables()[0] = 5;  // contains small, but dearer
    small->getMetaVariables()[0] = 0;
    EXPECT_EQ(large->relation(*small), 0u);
    EXPECT_EQ(large->getCost(), 5);
}

// The statement runs in a child process, so neither the abort nor the state left behind touches
// this one. Blocks go back through SymbolicState::release, and a delete, even through the base
// type, has to stop the program.
TEST_F(States, DeletingAStateAborts) {
    EXPECT_DEATH(
        {
            PublicState* state = system->getInitialState();
            delete state;
        },
        "delete called on SymbolicState");
}

TEST_F(States, PricedDelayIsNotAvailable) {
    StatePtr state = initial();
    EXPECT_THROW(state->pricedDelay(), Bug);
    EXPECT_EQ(state->getCostRate(), 0);
}

TEST_F(States, ProcesslessSystemHasTrivialTests) {
    // The fixture has already filled the tables, so they are cleared to make v variable 0. Without
    // processes there are no locations to compare, and equalDiscrete must still notice the change
    // in v.
    VariableInfo::meta().clear();
    VariableInfo::ordinary().clear();
    VariableInfo::ordinary().add("v", 0, 1, 0);
    base::Ref<System> empty(new System(0));
    StatePtr state(empty->getInitialState());
    EXPECT_FALSE(state->isCommitted());
    EXPECT_FALSE(state->isUrgentOrCommitted());
    EXPECT_FALSE(state->hasUrgentTransition());
    EXPECT_TRUE(state->checkInvariants());
    StatePtr other(SymbolicState::clone(state.get()));
    EXPECT_TRUE(other->equalDiscrete(*state));
    other->getVariables()[0] = 1;
    EXPECT_FALSE(other->equalDiscrete(*state));
}

// Urgency: P and Q may synchronise on urgent channels; R sends on an urgent
// broadcast channel.
class Urgency : public VerifierTest {
  protected:
    void SetUp() override {
        VerifierTest::SetUp();
        ClockInfo::add("x");
        VariableInfo::ordinary().add("open", 0, 1, 1);
        // add() takes the urgent flag first and the broadcast flag second. The number it returns
        // is what edges carry, with the sign telling the two sides apart.
        plain = ChannelInfo::add(false, false, "plain", 0);
        urgent = ChannelInfo::add(true, false, "hurry", 0);
        broadcast = ChannelInfo::add(true, true, "all", 0);
    }

    // Each process has one edge out of its first location. P's edge has no guard, so the guard
    // given for Q decides whether a matching pair is enabled; a channel of 0 means no
    // synchronisation.
    base::Ref<System> build(int32_t pSync, int32_t qSync, TCTLExpressionRef qGuard) {
        NetworkBuilder builder(4);
        Process* p = builder.process("P", 2);
        Location* p0 = builder.location(p, 0, "p0");
        Location* p1 = builder.location(p, 1, "p1");
        Process* q = builder.process("Q", 2);
        Location* q0 = builder.location(q, 0, "q0");
        Location* q1 = builder.location(q, 1, "q1");
        builder.edge(p, p0, p1, {}, pSync);
        builder.edge(q, q0, q1, qGuard, qSync);
        return builder.finish();
    }

    int32_t plain = 0, urgent = 0, broadcast = 0;
};

TEST_F(Urgency, UrgentSynchronisationNeedsBothGuardsAndCancellingValues) {
    TCTLExpressionRef open = data(ExpressionRef(new VariableValue(0)));
    struct Case {
        int32_t pSync, qSync;
        int32_t openValue;
        bool expected;
    };
    // Two edges pair up if their numbers add to zero: hurry is channel 2, so 2 and -2 match, but 2
    // and 2 do not. On the broadcast channel the positive side goes alone, even while Q's guard is
    // closed; the negative side alone does not.
    const Case cases[] = {
        {urgent, -urgent, 1, true}, {-urgent, urgent, 1, true}, {urgent, -urgent, 0, false},
        {urgent, urgent, 1, false}, {plain, -plain, 1, false},  {broadcast, 0, 0, true},
        {-broadcast, 0, 1, false},
    };
    for (const Case& k : cases) {
        base::Ref<System> system = build(k.pSync, k.qSync, open);
        StatePtr state(system->getInitialState());
        state->getVariables()[0] = k.openValue;
        state->delay();
        EXPECT_EQ(state->hasUrgentTransition(), k.expected) << k.pSync << " " << k.qSync;
        EXPECT_EQ(entry(*state, 1, 0), dbm_infinity);  // guards only tested
    }
}

TEST_F(Urgency, ClockGuardsAreTestedAgainstTheZone) {
    base::Ref<System> system = build(urgent, -urgent, clocks({constraint(0, 1, -5, false)}));
    StatePtr state(system->getInitialState());
    EXPECT_FALSE(state->hasUrgentTransition());  // x = 0 here, the guard needs x >= 5
    // After the delay the zone holds points on both sides of x = 5, and one point that meets the
    // guard is enough.
    state->delay();
    EXPECT_TRUE(state->hasUrgentTransition());
}

TEST_F(Urgency, ModelWithoutUrgentChannelsAnswersAtOnce) {
    // Numbering starts again at 1 after clear(), so 1 and -1 below mean the new plain channel; the
    // numbers stored in the fixture no longer apply.
    ChannelInfo::clear();
    ChannelInfo::add(false, false, "plain", 0);
    base::Ref<System> system = build(1, -1, {});
    StatePtr state(system->getInitialState());
    EXPECT_FALSE(state->hasUrgentTransition());
}

}  // namespace
