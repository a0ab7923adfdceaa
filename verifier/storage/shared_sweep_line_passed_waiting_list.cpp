/*
 * Feeds a search with waiting states and decides which explored states may be forgotten. put
 * computes a state's progress vector, finds or makes a layer for it, adds the state to the shared
 * set and queues its key. get scans forward from the current layer and, once that runs out, starts
 * over from the first layer. current and currentLayer tie get, getState and release together, so
 * release must follow the get that set them. A key passes from a layer's order to current, and
 * from there into the layer's explored keys or back to the set.
 */
#include "verifier/storage/shared_sweep_line_passed_waiting_list.h"

#include <memory>
#include <utility>

#include "pipeline/property_keys.h"
#include "verifier/model/bug.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/storage/convex_hull_state_set.h"
#include "verifier/storage/order_factory.h"
#include "verifier/storage/progress_expression.h"
#include "verifier/storage/statistics_collector.h"
#include "verifier/storage/storage_state_set.h"
#include "verifier/storage/unknown_statistic.h"

template <typename Key>
SharedSweepLinePassedWaitingList<Key>::SharedSweepLinePassedWaitingList(
    StateOrder<Key>* order, StateSet<Key>* set,
    const std::vector<ProgressMeasure>& progressMeasures)
    : prototype(order), set(set) {
    measures.reserve(progressMeasures.size());
    for (const ProgressMeasure& measure : progressMeasures) {
        measures.push_back(makeProgressExpression(measure));
    }
    // Needs the measures filled, as the first layer's key is built from them; with no layers yet,
    // it only creates that one.
    clearWaiting();
}

// The set goes with the list, and every state and key in it: nothing is
// given back one by one, which would take memory the list may be going for
// want of.
template <typename Key>
SharedSweepLinePassedWaitingList<Key>::~SharedSweepLinePassedWaitingList() = default;

template <typename Key>
typename SharedSweepLinePassedWaitingList<Key>::Layer
SharedSweepLinePassedWaitingList<Key>::newLayer(const ProgressVector& key) {
    std::unique_ptr<StateOrder<Key>> order(prototype->clone());
    return Layer{key, std::move(order), set.get(), {}};
}

template <typename Key>
void SharedSweepLinePassedWaitingList<Key>::retire(Layer& layer) {
    std::vector<Key> keys;
    Key key{};
    while (layer.order->get(key)) keys.push_back(key);
    keys.insert(keys.end(), layer.explored.begin(), layer.explored.end());
    layer.explored.clear();
    // Removals come before releases, so the set is not asked about a key already given back.
    // Marked states stay stored, and only their keys go.
    for (Key held : keys) {
        if (set->isStored(held) && !set->isMarked(held)) set->remove(held);
    }
    for (Key held : keys) set->release(held);
    layer.order.reset();
}

template <typename Key>
void SharedSweepLinePassedWaitingList<Key>::clearWaiting() {
    for (Layer& layer : layers) retire(layer);
    layers.clear();
    layers.push_back(newLayer(ProgressVector(measures)));
    currentLayer = layers.begin();
}

template <typename Key>
bool SharedSweepLinePassedWaitingList<Key>::put(SuccessorPair* item) {
    SymbolicState* state = item->first;
    uint32_t result;
    try {
        progress.evaluate(state, measures);
        // The order is partial: with the current key (1, 2), the vector (2, 1) is not >= it and
        // counts as behind.
        const bool behind = !(progress >= currentLayer->key);
        LayerPosition target = behind ? layers.begin() : currentLayer;
        // The search stops at the first key >= the vector. With keys minus infinity, 3 and 7, and
        // 3 current, the vector 5 stops at 7 and gets a new layer before it; 2 is behind, stops at
        // 3 and goes in before that. Inserting into a list leaves currentLayer valid.
        const LayerPosition end = behind ? currentLayer : layers.end();
        while (target != end && !(target->key >= progress)) ++target;
        if (target == layers.end() || target->key != progress) {
            target = layers.insert(target, newLayer(progress));
            target->order->initialise();
        }
        Key key{};
        result = set->add(state, true, key, behind);
        // A state stored under a key this layer has already explored must be explored again: the
        // key moves from the explored keys back to the waiting order.
        if ((result & StateSet<Key>::kKeyHandedOut) != 0 ||
            ((result & StateSet<Key>::kStored) != 0 && target->explored.erase(key) != 0)) {
            target->order->put(state, key);
        }
    } catch (...) {
        // The item is ours until it is passed on.
        SymbolicState::release(state);
        throw;
    }
    // Outside the try block, because the successor owns the state once it is called; releasing it
    // here as well would give it back twice.
    if ((result & StateSet<Key>::kStored) != 0) {
        successor->put(item);
        return true;
    }
    SymbolicState::release(state);
    return false;
}

template <typename Key>
bool SharedSweepLinePassedWaitingList<Key>::scan(SymbolicStateReference** out) {
    for (LayerPosition layer = currentLayer; layer != layers.end();) {
        currentLayer = layer;
        while (layer->order->get(current)) {
            if (set->isStored(current)) {
                *out = this;
                return true;
            }
            // The state left the set while its key was queued, so there is nothing to explore and
            // only the key is given back.
            set->release(current);
        }
        if (layer == layers.begin()) {
            ++layer;
        } else {
            // Erasing invalidates currentLayer, which the next turn of the loop, or the line after
            // the loop, sets again.
            retire(*layer);
            layer = layers.erase(layer);
        }
    }
    // The first layer is never erased, so the list is never empty.
    currentLayer = std::prev(layers.end());
    return false;
}

template <typename Key>
bool SharedSweepLinePassedWaitingList<Key>::get(SymbolicStateReference** out) {
    if (scan(out)) return true;
    // The scan above saw only the current layer and those after it; states queued behind are found
    // by this second pass.
    currentLayer = layers.begin();
    return scan(out);
}

template <typename Key>
void SharedSweepLinePassedWaitingList<Key>::getState(SymbolicState* state) {
    set->unpack(current, state);
}

template <typename Key>
void SharedSweepLinePassedWaitingList<Key>::release(bool remove) {
    // A marked state outlives its layer, so its key need not be held. An unmarked state that is
    // kept goes into the explored keys, from which retire later removes it.
    if (set->isMarked(current)) {
        set->release(current);
    } else if (remove) {
        set->remove(current);
        set->release(current);
    } else {
        currentLayer->explored.insert(current);
    }
}

template <typename Key>
uint32_t SharedSweepLinePassedWaitingList<Key>::size() {
    int32_t waiting = 0;
    // Counts queued keys, including those whose state has since left the set and which scan will
    // skip.
    for (Layer& layer : layers) waiting += layer.order->size();
    return static_cast<uint32_t>(waiting);
}

template <typename Key>
void SharedSweepLinePassedWaitingList<Key>::setProperty(const char* key, const void* value) {
    // Later layers are cloned from the prototype, so it is told as well as the orders already in
    // use.
    prototype->setProperty(key, value);
    if (key != pipeline::KEY_REUSE_KEYS) set->setProperty(key, value);
    for (Layer& layer : layers) layer.order->setProperty(key, value);
    if (key == pipeline::KEY_STATISTICS) {
        attach(static_cast<StatisticsCollector*>(const_cast<void*>(value)));
        registerStatistic(1, "Passed/Waiting set", "Size");
        registerStatistic(2, "Passed/Waiting set", "Load");
    }
}

template <typename Key>
void SharedSweepLinePassedWaitingList<Key>::initialise() {
    set->initialise();
    for (Layer& layer : layers) layer.order->initialise();
}

template <typename Key>
void SharedSweepLinePassedWaitingList<Key>::finish() {
    set->finish();
    for (Layer& layer : layers) layer.order->finish();
}

template <typename Key>
int32_t SharedSweepLinePassedWaitingList<Key>::getStatistic(int32_t id) {
    if (id == 1) return static_cast<int32_t>(set->size());
    if (id == 2) return static_cast<int32_t>(size());
    throwUnknownStatistic();
}

template <typename Key>
bool SharedSweepLinePassedWaitingList<Key>::addPassed(SymbolicState* /*state*/) {
    throw Bug("Not implemented");
}

// The member definitions are in this source file, so other units can link only against the key
// type instantiated here.
template class SharedSweepLinePassedWaitingList<StateKey>;

PassedWaitingList* createSharedSweepLinePassedWaitingList(
    uint32_t orderCode, uint32_t setKind, const std::vector<ProgressMeasure>& progressMeasures) {
    if (setKind > 1) return nullptr;
    std::unique_ptr<StateOrder<StateKey>> order(createStateOrder<StateKey>(orderCode));
    if (!order) return nullptr;
    std::unique_ptr<StateSet<StateKey>> set(
        setKind == 0 ? static_cast<StateSet<StateKey>*>(StorageStateSet::create())
                     : ConvexHullStateSet::create());
    // The list's memory is taken before the arguments let go of the parts,
    // and the constructor owns them once it runs.
    return new SharedSweepLinePassedWaitingList<StateKey>(order.release(), set.release(),
                                                          progressMeasures);
}
