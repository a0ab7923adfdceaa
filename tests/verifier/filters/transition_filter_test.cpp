// The transitions a state enables, in the order the transition filter emits
// them: single edges first, then binary and broadcast synchronisations
// channel by channel, under the committed-location rules.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/verifier/filters/pipeline_fixture.h"
#include "verifier/filters/transition_filter.h"
#include "verifier/model/bug.h"

namespace {

using namespace filtertest;

// A guard that evaluates to 0, which is false: an edge carrying it is not enabled in any state.
const TCTLExpressionRef never = data(constant(0));

// One location per process; edges loop on it.
struct Network {
    explicit Network(uint32_t processes) : builder(processes) {}
    // Processes are numbered in the order they are added, and edge() takes that number. Each
    // process has one location, which is also its initial one.
    Location* add(const std::string& name, bool committed = false) {
        Process* p = builder.process(name, 1);
        Location* l = builder.location(p, 0, name + ".A", {}, committed);
        processes.push_back(p);
        return l;
    }
    // A sync of 0 is an edge without a channel, a positive number sends and its negative receives.
    // The name is noted for the edge so that the output can be compared as text.
    void edge(uint32_t process, const std::string& name, int32_t sync,
              TCTLExpressionRef guard = {}) {
        Process* p = processes[process];
        names(builder.edge(p, p->initial, p->initial, guard, sync), name);
    }
    std::vector<std::string> run(TransitionFilter& filter) {
        // The network is finished at the first run and used again by later ones, so edges must be
        // added before the first call. This lets two filters be compared on the very same system.
        if (!system) system = builder.finish();
        PairRecorder out(false);
        filter.setProperty(pipeline::KEY_SYSTEM, system.get());
        filter.initialise();
        filter.connect(&out);
        SymbolicState* state = system->getInitialState();
        filter.put(state);
        SymbolicState::release(state);  // the end marker handed it over
        // Gives one string for each emitted item, the edge names joined by a plus sign. The end
        // marker has no edges and becomes an empty string.
        return out.names(names);
    }

    NetworkBuilder builder;
    base::Ref<System> system;
    std::vector<Process*> processes;
    EdgeNames names;
};

// Accepts every value, as the filter itself does, but as a derived filter's
// hook: the scan asks it for every edge instead of deciding constant
// synchronisations once, and must emit the same.
struct AskingFilter : TransitionFilter {
    bool acceptSync(int32_t) override { return true; }
};

class Transitions : public FilterTest {};

TEST_F(Transitions, BinaryPairsFollowTheSegmentOrderAfterPruning) {
    for (bool committed : {false, true}) {
        // Channels are registered globally, so the second round has to start from an empty table.
        ChannelInfo::clear();
        const int32_t a = ChannelInfo::add(false, false, "a", 0);
        const int32_t b = ChannelInfo::add(false, false, "b", 0);
        Network net(5);
        net.add("P0");
        net.add("P1");
        net.add("P2", committed);
        net.add("P3");
        net.add("P4");
        net.edge(0, "t0", 0);
        net.edge(0, "s1", a);
        net.edge(0, "x0", -a);  // never pairs with P0's own send
        net.edge(1, "s2", a);
        net.edge(1, "t1", 0, never);
        net.edge(2, "r1", -a);
        net.edge(3, "r2", -a);
        // Pruning fills the gap with the last entry of the segment: b1, b2, b3 becomes b3, b2.
        // This is why b3+rb is expected before b2+rb.
        net.edge(3, "b1", b, never);  // pruned: b3 takes its slot
        net.edge(3, "b2", b);
        net.edge(3, "b3", b);
        net.edge(4, "rb", -b);
        TransitionFilter filter;
        AskingFilter asking;
        // With P2 committed, a transition must include one of its edges. Only r1 belongs to P2, so
        // just the two senders of a paired with r1 remain, and t0 and the pairs on b go.
        const std::vector<std::string> expected =
            committed ? std::vector<std::string>{"s1+r1", "s2+r1", ""}
                      : std::vector<std::string>{"t0",    "s1+r1", "s1+r2", "s2+x0", "s2+r1",
                                                 "s2+r2", "b3+rb", "b2+rb", ""};
        EXPECT_EQ(net.run(filter), expected) << "committed " << committed;
        EXPECT_EQ(net.run(asking), expected) << "committed " << committed;
    }
}

TEST_F(Transitions, BroadcastTakesOneReceiverOfEveryOtherProcess) {
    for (bool committed : {false, true}) {
        ChannelInfo::clear();
        const int32_t c = ChannelInfo::add(false, true, "c", 0);
        const int32_t d = ChannelInfo::add(false, true, "d", 0);
        Network net(4);
        net.add("P0");
        net.add("P1");
        net.add("P2");
        net.add("P3", committed);
        net.edge(0, "s", c);
        net.edge(0, "sd", d);
        net.edge(0, "own", -c);  // the sender's own process never receives
        net.edge(1, "a", -c);
        net.edge(1, "b", -c);
        // A disabled receiver does not block a broadcast; P2 is simply left out of it.
        net.edge(2, "off", -c, never);
        net.edge(3, "cc", -c);
        TransitionFilter filter;
        AskingFilter asking;
        // P1 can receive with a or b, which gives two transitions, and P3 joins both with cc.
        // Nobody receives d, yet sd is emitted alone, as a broadcast needs no partner. With P3
        // committed, sd goes because it has no edge of P3.
        const std::vector<std::string> expected =
            committed ? std::vector<std::string>{"s+a+cc", "s+b+cc", ""}
                      : std::vector<std::string>{"s+a+cc", "s+b+cc", "sd", ""};
        EXPECT_EQ(net.run(filter), expected) << "committed " << committed;
        EXPECT_EQ(net.run(asking), expected) << "committed " << committed;
    }
}

TEST_F(Transitions, NothingEnabledGivesOnlyTheEndMarker) {
    const int32_t a = ChannelInfo::add(false, false, "a", 0);
    Network net(2);
    net.add("P0");
    net.add("P1");
    net.edge(0, "t", 0, never);
    // Enabled, but its only partner is not. A binary send without a receiver is no transition.
    net.edge(0, "s", a);
    net.edge(1, "r", -a, never);
    TransitionFilter filter;
    EXPECT_EQ(net.run(filter), std::vector<std::string>{""});
}

TEST_F(Transitions, AcceptSyncLeavesEdgesOut) {
    struct OnlyInternal : TransitionFilter {
        // Refuses both sides of channel a, so the pair s+r, which is enabled otherwise, is not
        // emitted.
        bool acceptSync(int32_t sync) override { return sync == 0; }
    };
    const int32_t a = ChannelInfo::add(false, false, "a", 0);
    Network net(2);
    net.add("P0");
    net.add("P1");
    net.edge(0, "t", 0);
    net.edge(0, "s", a);
    net.edge(1, "r", -a);
    OnlyInternal filter;
    EXPECT_EQ(net.run(filter), (std::vector<std::string>{"t", ""}));
}

TEST_F(Transitions, ErrorsReleaseTheStateWithoutEndMarker) {
    const int32_t a = ChannelInfo::add(false, false, "a", 0);
    struct Case {
        const char* what;
        bool failingSync;  // else: a value outside the edge's channel set
    };
    // Two ways to fail within the scan: the synchronisation cannot be evaluated, or it gives the
    // value a while the edge's set of channels is empty.
    for (const Case& k : {Case{"evaluation error", true}, Case{"value outside the set", false}}) {
        NetworkBuilder builder(1);
        Process* p = builder.process("P", 1);
        Location* l = builder.location(p, 0, "A");
        // An ordinary edge without a channel. It is emitted before the scan reaches the failing
        // one, so the error strikes when output has already begun.
        builder.edge(p, l, l);
        Edge* odd = builder.edge(p, l, l);
        if (k.failingSync) {
            odd->setSync(ExpressionRef(new Failing()), {a}, "a!");
        } else {
            odd->setSync(constant(a), {}, "a!");
        }
        base::Ref<System> system = builder.finish();
        PairRecorder out(false);
        TransitionFilter filter;
        filter.setProperty(pipeline::KEY_SYSTEM, system.get());
        filter.initialise();
        filter.connect(&out);
        SymbolicState* state = system->getInitialState();
        // Read while the state is in use, so a single release by the filter raises the count by
        // one.
        const uint32_t free = system->freeStateCount();
        if (k.failingSync) {
            EXPECT_THROW(filter.put(state), CannotEvaluateExpression) << k.what;
        } else {
            EXPECT_THROW(filter.put(state), Bug) << k.what;
        }
        EXPECT_EQ(system->freeStateCount(), free + 1) << k.what;
        ASSERT_EQ(out.edges.size(), 1u) << k.what;  // the single edge before it
        // The one item recorded has edges, so it is the single edge and not an end marker sent
        // after the error.
        EXPECT_FALSE(out.edges[0].isEmpty()) << k.what;
    }
}

}  // namespace
