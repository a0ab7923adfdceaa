/*
 * Drives the sweep-line list through puts and takes, and checks which layers exist, how many
 * states stay stored and what is forgotten as the line moves on. The fixture builds a list over
 * given progress measures, and the values of a state's measures form the vector that keys its
 * layer. Tests build the list first, then put and take, then compare layer keys and counts. The
 * last test needs no list: it checks guarded measures and the order of vectors directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "tests/verifier/storage/list_fixture.h"
#include "tests/verifier/storage/pair_sink.h"
#include "tests/verifier/storage/state_fixture.h"
#include "verifier/model/bug.h"
#include "verifier/storage/abstract_state_set.h"
#include "verifier/storage/progress_expression.h"
#include "verifier/storage/progress_vector.h"
#include "verifier/storage/shared_sweep_line_passed_waiting_list.h"

namespace {

using List = SharedSweepLinePassedWaitingList<StateKey>;

// Reads the first meta variable, so a test can steer a second measure through .m independently of
// variable 0. The state must have at least one meta variable.
class MetaValue : public Expression {
  public:
    void accept(ExpressionVisitor&) override {}
    int32_t evaluate(PublicState* state) override { return state->getMetaVariables()[0]; }
};

ExpressionRef variableA() {
    return ExpressionRef(new testnet::VariableValue(0));
}

class SweepLine : public storage_test::ListTest<List> {
  protected:
    void build(std::vector<ProgressMeasure> measures) {
        // A null result stays null through the cast, so the assertion leaves build before the list
        // is used.
        list.reset(static_cast<List*>(createSharedSweepLinePassedWaitingList(0, 0, measures)));
        ASSERT_NE(list, nullptr);
        const bool reuse = true;
        list->setProperty(pipeline::KEY_SYSTEM, system.get());
        list->setProperty(pipeline::KEY_REUSE_KEYS, &reuse);
        list->connect(&sink);
        list->initialise();
    }

    // Keys come out in the order the list keeps its layers, so a comparison checks that order as
    // well as the content.
    std::vector<std::string> layerKeys() const {
        std::vector<std::string> keys;
        for (const List::Layer& layer : list->getLayers()) {
            std::ostringstream text;
            text << layer.key;
            keys.push_back(text.str());
        }
        return keys;
    }

    int32_t stored() { return list->getStatistic(1); }
};

TEST_F(SweepLine, ExploresLayerByLayerAndForgetsWhatItLeftBehind) {
    build({{{}, variableA()}});
    EXPECT_EQ(layerKeys(), (std::vector<std::string>{"(-1073741823)"}));
    // build asks for key reuse, yet the set inside this list must report that it does not reuse
    // keys.
    EXPECT_FALSE(dynamic_cast<AbstractStateSet&>(*list->getSet()).reusesKeys());

    put({.a = 0});
    put({.a = 2});
    EXPECT_EQ(layerKeys(), (std::vector<std::string>{"(-1073741823)", "(0)", "(2)"}));
    EXPECT_EQ(take(), 0);
    // State 1 arrives while the line stands at 0, so its layer goes between (0) and (2) and is
    // taken next. State 0 is explored but still counts, hence three stored.
    put({.a = 1});
    EXPECT_EQ(layerKeys(), (std::vector<std::string>{"(-1073741823)", "(0)", "(1)", "(2)"}));
    EXPECT_EQ(stored(), 3);

    EXPECT_EQ(take(), 1);
    EXPECT_EQ(stored(), 2) << "layer (0) is retired with its explored state";
    EXPECT_TRUE(put({.a = 0})) << "behind the line it is new again";
    EXPECT_EQ(layerKeys(), (std::vector<std::string>{"(-1073741823)", "(0)", "(1)", "(2)"}));
    EXPECT_EQ(list->size(), 2u);

    EXPECT_EQ(take(), 2);
    EXPECT_EQ(take(), 0) << "the scan restarts once at the first layer";
    EXPECT_EQ(take(), -1);
    EXPECT_EQ(layerKeys(), (std::vector<std::string>{"(-1073741823)"}));
    EXPECT_EQ(stored(), 1) << "the state reached behind the line is marked and kept";
    EXPECT_FALSE(put({.a = 0}));
}

TEST_F(SweepLine, IncomparableVectorsNeverShareALayer) {
    build({{{}, variableA()}, {{}, ExpressionRef(new MetaValue)}});
    put({.a = 1, .m = 2});
    put({.a = 2, .m = 1});
    // Same vector (2 1) as the put before, so it adds no layer, and the four puts leave only three
    // states waiting.
    put({.a = 2, .upper = 3, .m = 1});
    put({.a = 3, .m = 3});
    EXPECT_EQ(layerKeys(),
              (std::vector<std::string>{"(-1073741823 -1073741823)", "(1 2)", "(2 1)", "(3 3)"}));
    EXPECT_EQ(list->size(), 3u);
    EXPECT_EQ(list->getStatistic(2), 3);
}

TEST_F(SweepLine, ReleaseWithRemoveForgetsAtOnce) {
    build({{{}, variableA()}});
    put({.a = 4});
    // Taken with remove, the state is gone at once; without it, an explored state stays stored
    // until the line leaves its layer.
    EXPECT_EQ(take(true), 4);
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(put({.a = 4}));
}

TEST_F(SweepLine, ClearingRetiresEveryLayer) {
    build({{{}, variableA()}});
    put({.a = 1});
    put({.a = 2});
    EXPECT_EQ(take(), 1);
    // State 1 is explored and state 2 still waits; clearing drops both, and only the lowest layer
    // is left.
    list->clearWaiting();
    EXPECT_EQ(layerKeys(), (std::vector<std::string>{"(-1073741823)"}));
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(list->size(), 0u);
}

TEST_F(SweepLine, UnsupportedOperationsAndFailingMeasures) {
    build({{{}, ExpressionRef(new testnet::Failing)}});
    try {
        list->addPassed(make({}));
        ADD_FAILURE() << "no Bug";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Not implemented");
    }
    EXPECT_EQ(list->enumerate(), nullptr);
    EXPECT_EQ(list->storedCount(), 0u);
    EXPECT_THROW(list->getStatistic(3), Bug);
    // The list takes the state with the call, also when it fails: the
    // search that offered it has let go of it.
    SuccessorPair item(fresh({}), ConstEdgeArray::empty);
    EXPECT_THROW(list->put(&item), CannotEvaluateExpression);
    EXPECT_EQ(stored(), 0);
    // Here the second argument is 2 and there are no measures, and the factory answers null
    // instead of a list.
    EXPECT_EQ(createSharedSweepLinePassedWaitingList(0, 2, {}), nullptr);
}

TEST_F(SweepLine, GuardedMeasuresAndVectors) {
    const ExpressionRef a = variableA();
    EXPECT_EQ(makeProgressExpression({{}, a}).get(), a.get());
    // A guard of 0 turns the measure into minus infinity, a guard of 1 lets the value 6 through,
    // and an empty guard adds no wrapper at all.
    const ExpressionRef closed = makeProgressExpression({testnet::constant(0), a});
    const ExpressionRef open = makeProgressExpression({testnet::constant(1), a});
    SymbolicState* state = make({.a = 6});
    EXPECT_EQ(closed->evaluate(state), ProgressExpression::kMinusInfinity);
    EXPECT_EQ(open->evaluate(state), 6);

    const std::vector<ExpressionRef> measures{a, open};
    ProgressVector v(state, measures);
    const ProgressVector low(measures);
    EXPECT_TRUE(v >= low);
    EXPECT_TRUE(v > low);
    EXPECT_FALSE(low >= v);
    EXPECT_TRUE(v != low);
    ProgressVector w = v;
    EXPECT_FALSE(w != v);
    // Increment raises each component, so (6 6) becomes (7 7); a vector without measures prints as
    // ().
    ++w;
    EXPECT_TRUE(w > v);
    std::ostringstream text;
    text << w << ProgressVector();
    EXPECT_EQ(text.str(), "(7 7)()");
}

}  // namespace
