#ifndef TESSEL_VERIFIER_STORAGE_SHARED_SWEEP_LINE_PASSED_WAITING_LIST_H
#define TESSEL_VERIFIER_STORAGE_SHARED_SWEEP_LINE_PASSED_WAITING_LIST_H

// The sweep-line method: states are explored layer by layer in the order of
// their progress vectors, and once the search has left a layer behind, that
// layer's explored states leave the one passed store all layers share, so
// memory holds only the states near the sweep line. A state reached behind
// the line (its vector below the current layer's in some component) is
// marked and kept for good.
//
// Each layer queues only states whose vector equals its key, in a clone of
// the prototype order, and holds the keys of the states explored from it
// until it is retired. The layers stay sorted along the partial order of
// their keys; the first layer (minus infinity everywhere) is never retired by
// get.
//
// Key reuse stays off on the set: a successor that covers the state being
// expanded is queued on its own, never silently inheriting an explored key.

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <vector>

#include "verifier/model/expression.h"
#include "verifier/model/progress_measure.h"
#include "verifier/storage/abstract_statistics_provider.h"
#include "verifier/storage/passed_waiting_list.h"
#include "verifier/storage/progress_vector.h"
#include "verifier/storage/state_order.h"
#include "verifier/storage/state_set.h"

template <typename Key>
class SharedSweepLinePassedWaitingList : public PassedWaitingList,
                                         public AbstractStatisticsProvider,
                                         public SymbolicStateReference {
  public:
    struct Layer {
        ProgressVector key;
        // A clone of the prototype; deleted when the layer retires.
        std::unique_ptr<StateOrder<Key>> order;
        // The list's shared set.
        StateSet<Key>* set;
        // Keys explored from the layer and still held by it.
        std::set<Key> explored;
    };

    // Takes the order as prototype and the set, also when it throws; one
    // layer, keyed by minus infinity, to start with.
    SharedSweepLinePassedWaitingList(StateOrder<Key>* order, StateSet<Key>* set,
                                     const std::vector<ProgressMeasure>& progressMeasures);
    ~SharedSweepLinePassedWaitingList() override;

    void getState(SymbolicState* state) override;
    void release(bool remove) override;
    uint32_t size() override;
    bool put(SuccessorPair* item) override;
    bool get(SymbolicStateReference** out) override;
    void setProperty(const char* key, const void* value) override;
    void initialise() override;
    void finish() override;
    int32_t getStatistic(int32_t id) override;

    // Raises Bug: the method has no passed-only states.
    bool addPassed(SymbolicState* state) override;
    void clearWaiting() override;
    pipeline::Source<SymbolicStateReference*>* enumerate() override { return nullptr; }

    const std::list<Layer>& getLayers() const { return layers; }
    StateSet<Key>* getSet() const { return set.get(); }

  private:
    using LayerPosition = typename std::list<Layer>::iterator;

    Layer newLayer(const ProgressVector& key);
    // The unmarked states of the layer leave the set; every key it held is
    // given back; its order is deleted.
    void retire(Layer& layer);
    bool scan(SymbolicStateReference** out);

    Key current{};
    std::unique_ptr<StateOrder<Key>> prototype;
    std::unique_ptr<StateSet<Key>> set;
    std::vector<ExpressionRef> measures;
    std::list<Layer> layers;
    LayerPosition currentLayer;
    // The vector of the state being put.
    ProgressVector progress;
};

// The list over a new set of the kind (0 StorageStateSet, 1
// ConvexHullStateSet), a new order of the code and the measures; null for
// any other kind or code, with nothing built.
PassedWaitingList* createSharedSweepLinePassedWaitingList(
    uint32_t orderCode, uint32_t setKind, const std::vector<ProgressMeasure>& progressMeasures);

#endif
