#ifndef TESSEL_TESTS_VERIFIER_FILTERS_PIPELINE_FIXTURE_H
#define TESSEL_TESTS_VERIFIER_FILTERS_PIPELINE_FIXTURE_H

// Sinks that record what a pipeline emits, readable names for transitions,
// and zone helpers, on top of the in-memory networks of the verifier model
// tests.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cdd/hooks.h"
#include "cdd/level.h"
#include "cdd/package.h"
#include "dbm/constrain.h"
#include "pipeline/property_keys.h"
#include "pipeline/sink.h"
#include "tests/verifier/model/network_builder.h"
#include "verifier/model/const_edge_array.h"
#include "verifier/model/region.h"
#include "verifier/storage/successor_pair.h"

namespace filtertest {

using namespace testnet;

// Names the edges of a test network.
class EdgeNames {
  public:
    Edge* operator()(Edge* edge, const std::string& name) {
        names[edge] = name;
        return edge;
    }
    // "a+b" for a transition, "" for the end marker.
    std::string operator()(ConstEdgeArray edges) const {
        std::string text;
        for (Edge* edge : edges) {
            if (!text.empty()) text += "+";
            auto it = names.find(edge);
            text += it == names.end() ? "?" : it->second;
        }
        return text;
    }

  private:
    std::map<const Edge*, std::string> names;
};

// Records every pair it is given: the interned edges, the state pointer as
// received, and a state it keeps (the state itself when it owns what it
// receives, else a copy). Released when the recorder goes, so declare the
// System before it.
class PairRecorder : public pipeline::Sink<SuccessorPair> {
  public:
    explicit PairRecorder(bool owns) : owns(owns) {}
    ~PairRecorder() override { clear(); }

    bool put(SuccessorPair* item) override {
        edges.push_back(ConstEdgeArray::intern(item->second));
        received.push_back(item->first);
        states.push_back(owns ? item->first : SymbolicState::clone(item->first));
        return answer;
    }
    std::vector<std::string> names(const EdgeNames& naming) const {
        std::vector<std::string> result;
        for (ConstEdgeArray e : edges) result.push_back(naming(e));
        return result;
    }
    void clear() {
        for (SymbolicState* state : states) SymbolicState::release(state);
        states.clear();
        edges.clear();
        received.clear();
    }

    bool owns;
    bool answer = true;
    std::vector<ConstEdgeArray> edges;
    std::vector<SymbolicState*> received;
    std::vector<SymbolicState*> states;
};

// The same for states.
class StateRecorder : public pipeline::Sink<SymbolicState> {
  public:
    explicit StateRecorder(bool owns = false) : owns(owns) {}
    ~StateRecorder() override { clear(); }
    bool put(SymbolicState* state) override {
        received.push_back(state);
        states.push_back(owns ? state : SymbolicState::clone(state));
        return answer;
    }
    void clear() {
        for (SymbolicState* state : states) SymbolicState::release(state);
        states.clear();
        received.clear();
    }

    bool owns;
    bool answer = true;
    std::vector<SymbolicState*> received;
    std::vector<SymbolicState*> states;
};

// Adds x_i - x_j < c (strict) or <= c to a state's zone.
inline bool restrict(SymbolicState* state, uint32_t i, uint32_t j, int32_t c, bool strict = false) {
    const uint32_t n = region::dimension(state->zone);
    return dbm_constrain(region::matrix(state->zone), n, i, j, dbm_bound(c, strict));
}

// Fresh global tables and clocks x (1) and y (2); with `diagrams`, the
// clock difference diagram package runs for the test.
class FilterTest : public VerifierTest {
  protected:
    void SetUp() override {
        VerifierTest::SetUp();
        ClockInfo::add("x");
        ClockInfo::add("y");
    }
    void TearDown() override {
        if (diagrams) cdd_done();
        VerifierTest::TearDown();
    }
    void startDiagrams() {
        ASSERT_EQ(cdd_init(96, 4096, 1024), 0);
        cdd_set_gc_hook(nullptr);
        cdd_set_rehash_hook(nullptr);
        cdd_add_clocks(static_cast<int>(ClockInfo::size()));
        diagrams = true;
    }

    bool diagrams = false;
};

}  // namespace filtertest

#endif
