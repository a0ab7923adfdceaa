#ifndef TESSEL_VERIFIER_STORAGE_SIMPLE_PASSED_WAITING_LIST_H
#define TESSEL_VERIFIER_STORAGE_SIMPLE_PASSED_WAITING_LIST_H

// The passed/waiting list over one state set and one waiting order of its
// keys. A stored entry is waiting (locked, queued), taken (returned by get
// and locked until its reference is released) or passed (unlocked, kept). A
// state that merges into an entry still waiting is passed on but not queued
// again; a waiting entry that left the set is given back and skipped.
//
// The list is itself the reference that get returns, so put and get allocate
// nothing of their own.

#include <cstdint>
#include <memory>

#include "pipeline/property_keys.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/storage/abstract_statistics_provider.h"
#include "verifier/storage/compound_passed_waiting_list.h"
#include "verifier/storage/order_factory.h"
#include "verifier/storage/state_order.h"
#include "verifier/storage/state_set.h"
#include "verifier/storage/statistics_collector.h"
#include "verifier/storage/unknown_statistic.h"

template <typename Key>
class SimplePassedWaitingList : public CompoundPassedWaitingList,
                                public AbstractStatisticsProvider,
                                public SymbolicStateReference {
  public:
    class Enum;

    // Takes both parts (either may be null); notifications reach the order
    // before the set.
    SimplePassedWaitingList(StateSet<Key>* set, StateOrder<Key>* order) : set(set), order(order) {
        // Both are ours from the call on, also when the constructor fails.
        std::unique_ptr<StateOrder<Key>> heldOrder(order);
        if (set != nullptr) parts.add(set);
        if (order != nullptr) parts.add(heldOrder.release());
    }
    ~SimplePassedWaitingList() override {
        // Parts die with the list: a set freed whole needs no sweep, which
        // would read every entry once more.
        if (set != nullptr && order != nullptr && !set->freedWhole()) clearWaiting();
    }

    // The list over the set and a new order of the code; null (and the set
    // deleted) for an unknown code. The set is deleted too when the list
    // cannot be made.
    static SimplePassedWaitingList* create(StateSet<Key>* set, uint32_t orderCode) {
        std::unique_ptr<StateSet<Key>> heldSet(set);
        std::unique_ptr<StateOrder<Key>> order(createStateOrder<Key>(orderCode));
        if (!order) return nullptr;
        // The list's memory is taken before the arguments let go of the
        // parts, and the constructor owns them once it runs.
        return new SimplePassedWaitingList(heldSet.release(), order.release());
    }

    bool put(SuccessorPair* item) override {
        Key key{};
        uint32_t result;
        try {
            result = set->add(item->first, true, key, false);
            if ((result & StateSet<Key>::kKeyHandedOut) != 0) order->put(item->first, key);
        } catch (...) {
            SymbolicState::release(item->first);
            throw;
        }
        if ((result & StateSet<Key>::kStored) != 0) {
            successor->put(item);
            return true;
        }
        SymbolicState::release(item->first);
        return false;
    }

    bool get(SymbolicStateReference** out) override {
        while (order->get(current)) {
            if (set->isStored(current)) {
                prefetchWaiting();
                *out = this;
                return true;
            }
            set->release(current);
        }
        return false;
    }

    void getState(SymbolicState* state) override { set->unpack(current, state); }
    void release(bool remove) override {
        if (remove) set->remove(current);
        set->release(current);
    }

    bool addPassed(SymbolicState* state) override {
        Key key{};
        return (set->add(state, false, key, false) & StateSet<Key>::kStored) != 0;
    }
    void clearWaiting() override {
        Key key{};
        while (order->get(key)) set->release(key);
        set->sweep();
    }
    uint32_t storedCount() override { return set->size(); }
    uint32_t size() override { return static_cast<uint32_t>(order->size()); }
    pipeline::Source<SymbolicStateReference*>* enumerate() override { return new Enum(set); }

    void setProperty(const char* key, const void* value) override {
        CompoundPassedWaitingList::setProperty(key, value);
        if (key == pipeline::KEY_STATISTICS) {
            attach(static_cast<StatisticsCollector*>(const_cast<void*>(value)));
            registerStatistic(1, "Passed/Waiting set", "Size");
            registerStatistic(2, "Passed/Waiting set", "Load");
        }
    }

    int32_t getStatistic(int32_t id) override {
        if (id == 1) return static_cast<int32_t>(storedCount());
        if (id == 2) return static_cast<int32_t>(size());
        throwUnknownStatistic();
    }

    StateSet<Key>* getSet() const { return set; }
    StateOrder<Key>* getOrder() const { return order; }

  private:
    // The entries next in line are read at random from a large store: each
    // get starts the memory of the next few on its way, a step deeper the
    // nearer they are, while the current one is expanded.
    static constexpr uint32_t kPrefetchStages = 3;
    void prefetchWaiting() {
        Key ahead[kPrefetchStages];
        const uint32_t count = order->peek(ahead, kPrefetchStages);
        if (count != 0) set->prefetch(ahead, count);
    }

    StateSet<Key>* set;
    StateOrder<Key>* order;
    Key current{};
};

// Every stored entry, waiting or not; releasing a reference changes nothing.
template <typename Key>
class SimplePassedWaitingList<Key>::Enum : public pipeline::Source<SymbolicStateReference*>,
                                           public SymbolicStateReference {
  public:
    explicit Enum(StateSet<Key>* set) : set(set), entries(set->enumerate()) {}

    bool get(SymbolicStateReference** out) override {
        if (!entries->next(current)) return false;
        *out = this;
        return true;
    }
    void getState(SymbolicState* state) override { set->unpack(current, state); }
    void release(bool /*remove*/) override {}

  private:
    StateSet<Key>* set;
    base::Ref<Enumerator<Key>> entries;
    Key current{};
};

// A simple list over a new set of the kind (0 StorageStateSet, 1
// ConvexHullStateSet) and a new order of the code; null for any other kind
// or code, with nothing built.
PassedWaitingList* createSimplePassedWaitingList(uint32_t orderCode, uint32_t setKind);

#endif
