/*
 * Checks in which order the queue, stack and priority orders give back what was put into them. An
 * entry goes in with a state and comes out of get without it; the state serves to find a priority,
 * through a function set as a property before the first put. No real states are needed, as the
 * priority function used here casts the pointer back to the small struct it came from.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "pipeline/property_keys.h"
#include "verifier/storage/priority_order.h"
#include "verifier/storage/queue_order.h"
#include "verifier/storage/stack_order.h"

namespace {

// Stands in for a state: the priority order only hands it to its function.
struct FakeState {
    int32_t priority;
};

int32_t priorityOf(const SymbolicState* state) {
    return reinterpret_cast<const FakeState*>(state)->priority;
}

SymbolicState* asState(FakeState& fake) {
    return reinterpret_cast<SymbolicState*>(&fake);
}

// Empties the order: get takes out one entry at a time and returns false once none is left.
std::string drain(StateOrder<char>& order) {
    std::string out;
    char entry;
    while (order.get(entry)) out += entry;
    return out;
}

TEST(StateOrder, DeliveryOrders) {
    struct Case {
        const char* what;
        std::unique_ptr<StateOrder<char>> order;
        std::string expected;
    };
    Case cases[] = {
        {"queue", std::make_unique<QueueOrder<char>>(), "abcd"},
        {"stack", std::make_unique<StackOrder<char>>(), "dcba"},
        {"priority: smallest first, newest first within one",
         std::make_unique<PriorityOrder<char>>(), "dbca"},
    };
    // Entries a to d get priorities 2, 1, 2, 1. Priority 1 holds b and d, which come newest first
    // as d, b; then priority 2 gives c, a, hence "dbca".
    FakeState states[] = {{2}, {1}, {2}, {1}};
    for (Case& c : cases) {
        c.order->setProperty(pipeline::KEY_PRIORITYFUNCTION,
                             reinterpret_cast<const void*>(&priorityOf));
        for (int k = 0; k < 4; ++k) c.order->put(asState(states[k]), static_cast<char>('a' + k));
        EXPECT_EQ(c.order->size(), 4) << c.what;
        EXPECT_EQ(drain(*c.order), c.expected) << c.what;
        char untouched = '?';
        EXPECT_FALSE(c.order->get(untouched)) << c.what;
        EXPECT_EQ(untouched, '?') << c.what;
        EXPECT_EQ(c.order->size(), 0) << c.what;
    }
}

TEST(StateOrder, ClonesAreEmptyAndUnconfigured) {
    using Entry = std::pair<uint32_t, const void*>;
    PriorityOrder<Entry> order;
    const bool off = false;
    order.setProperty(pipeline::KEY_RANDOMISE, &off);
    EXPECT_TRUE(order.isRandomised()) << "a non-null pointer means on, whatever it points to";
    order.setProperty(pipeline::KEY_PRIORITYFUNCTION, reinterpret_cast<const void*>(&priorityOf));
    FakeState state{0};
    for (uint32_t k = 0; k < 3; ++k) order.put(asState(state), {k, nullptr});
    Entry entry;
    // With random order on, which entry comes out is left open, so just the count is checked.
    ASSERT_TRUE(order.get(entry));
    EXPECT_EQ(order.size(), 2);
    std::unique_ptr<StateOrder<Entry>> copy(order.clone());
    EXPECT_EQ(copy->size(), 0);
    EXPECT_FALSE(dynamic_cast<PriorityOrder<Entry>&>(*copy).isRandomised());
    order.setProperty(pipeline::KEY_RANDOMISE, nullptr);
    EXPECT_FALSE(order.isRandomised());
}

TEST(StateOrder, AnEmptiedPriorityComesBackAnew) {
    PriorityOrder<char> order;
    order.setProperty(pipeline::KEY_PRIORITYFUNCTION, reinterpret_cast<const void*>(&priorityOf));
    FakeState low{1};
    FakeState high{5};
    order.put(asState(low), 'a');
    order.put(asState(high), 'z');
    char entry;
    ASSERT_TRUE(order.get(entry));
    EXPECT_EQ(entry, 'a');
    // Priority 1 ran empty when a was taken; b must open it again and come ahead of z at priority
    // 5.
    order.put(asState(low), 'b');
    EXPECT_EQ(drain(order), "bz");
}

}  // namespace

namespace {

// A clone has no priority function; it must still work (the sweep-line list
// clones its prototype for every layer).
TEST(StateOrder, WithoutAPriorityFunctionEverythingHasPriorityZero) {
    PriorityOrder<char> order;
    std::unique_ptr<StateOrder<char>> copy(order.clone());
    // The 4 plays no part: the clone has no function, so both entries fall to priority 0 and the
    // newer b comes first.
    FakeState state{4};
    copy->put(asState(state), 'a');
    copy->put(asState(state), 'b');
    EXPECT_EQ(drain(*copy), "ba");
}

}  // namespace
