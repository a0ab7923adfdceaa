#ifndef TESSEL_TESTS_VERIFIER_STORAGE_LIST_FIXTURE_H
#define TESSEL_TESTS_VERIFIER_STORAGE_LIST_FIXTURE_H

// A passed/waiting list under test, ending in a sink that keeps what it
// passes on. States go in by shape and come out as their variable a.

#include <cstdint>
#include <memory>

#include "tests/verifier/storage/pair_sink.h"
#include "tests/verifier/storage/state_fixture.h"
#include "verifier/storage/symbolic_state_reference.h"

namespace storage_test {

template <typename List>
class ListTest : public StorageTest {
  protected:
    void TearDown() override {
        list.reset();
        sink.releaseAll();
        StorageTest::TearDown();
    }

    bool put(const Shape& shape) {
        SuccessorPair item(fresh(shape), ConstEdgeArray::empty);
        return list->put(&item);
    }

    // Takes the next waiting state: its a (and upper bound of x), or -1.
    int32_t take(bool remove = false, int32_t* upper = nullptr) {
        SymbolicStateReference* reference = nullptr;
        if (!list->get(&reference)) return -1;
        SymbolicState* state = make({});
        reference->getState(state);
        reference->release(remove);
        if (upper != nullptr) *upper = upperOf(*state);
        return state->getVariables()[0];
    }

    std::unique_ptr<List> list;
    PairSink sink;
};

}  // namespace storage_test

#endif
