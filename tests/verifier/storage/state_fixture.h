#ifndef TESSEL_TESTS_VERIFIER_STORAGE_STATE_FIXTURE_H
#define TESSEL_TESTS_VERIFIER_STORAGE_STATE_FIXTURE_H

// A small network for the storage tests: clocks x and y (and more where a
// fixture asks for them), a variable a, a meta variable m, process P with
// locations A and B and process Q with C. States are made by hand: their
// zones have every clock equal to x, in [lower, upper] (upper -1 for no upper
// bound).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbm/constrain.h"
#include "dbm/delay.h"
#include "pipeline/property_keys.h"
#include "tests/verifier/model/network_builder.h"
#include "verifier/model/region.h"
#include "verifier/storage/state_set.h"

namespace storage_test {

struct Shape {
    int32_t a = 0;
    int32_t lower = 0;
    int32_t upper = -1;
    int32_t location = 0;  // of P: 0 A, 1 B
    int32_t m = 0;
};

class StorageTest : public testnet::VerifierTest {
  protected:
    void SetUp() override {
        VerifierTest::SetUp();
        ClockInfo::add("x");
        ClockInfo::add("y");
        for (uint32_t c = 2; c < clocks; ++c) ClockInfo::add("c" + std::to_string(c));
        VariableInfo::ordinary().add("a", 0, 9, 0);
        VariableInfo::meta().add("m", 0, 9, 0);
        testnet::NetworkBuilder builder(3);
        Process* p = builder.process("P", 2);
        locationA = builder.location(p, 0, "A");
        locationB = builder.location(p, 1, "B");
        locationC = builder.location(builder.process("Q", 1), 0, "C");
        system = builder.finish();
    }

    void TearDown() override {
        for (SymbolicState* state : owned) SymbolicState::release(state);
        owned.clear();
        system = nullptr;
        VerifierTest::TearDown();
    }

    // A state nobody keeps track of; whoever takes it releases it.
    SymbolicState* fresh(const Shape& shape) {
        SymbolicState* state = SymbolicState::allocate(*system);
        state->setLocation(0, shape.location == 0 ? locationA : locationB);
        state->setLocation(1, locationC);
        state->getVariables()[0] = shape.a;
        state->getMetaVariables()[0] = shape.m;
        state->traceId = -1;
        state->storeFlag = 0;
        region::setZero(state->zone);
        dbm_bound_t* m = region::matrix(state->zone);
        const uint32_t n = region::dimension(state->zone);
        dbm_future(m, n);
        dbm_constrain(m, n, 0, 1, dbm_le(-shape.lower));
        if (shape.upper >= 0) dbm_constrain(m, n, 1, 0, dbm_le(shape.upper));
        return state;
    }

    // A state released when the test ends.
    SymbolicState* make(const Shape& shape) {
        SymbolicState* state = fresh(shape);
        owned.push_back(state);
        return state;
    }

    // The set made ready as the lists make it.
    template <typename Set>
    Set* configure(Set* set, bool reduce = true, bool reuseKeys = false) {
        set->setProperty(pipeline::KEY_SYSTEM, system.get());
        set->setProperty(pipeline::KEY_REDUCE, &reduce);
        set->setProperty(pipeline::KEY_REUSE_KEYS, &reuseKeys);
        set->initialise();
        return set;
    }

    // Upper bound of x in a state's zone, -1 for none.
    static int32_t upperOf(const SymbolicState& state) {
        const dbm_bound_t bound = testnet::entry(state, 1, 0);
        return bound == dbm_infinity ? -1 : dbm_bound_constant(bound);
    }

    // Clocks besides the reference clock; a fixture that wants more sets
    // this before SetUp.
    uint32_t clocks = 2;
    base::Ref<System> system;
    Location* locationA = nullptr;
    Location* locationB = nullptr;
    Location* locationC = nullptr;
    std::vector<SymbolicState*> owned;
};

}  // namespace storage_test

#endif
