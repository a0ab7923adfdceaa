#ifndef TESSEL_VERIFIER_STORAGE_BIT_STATE_HASHING_PASSED_WAITING_LIST_H
#define TESSEL_VERIFIER_STORAGE_BIT_STATE_HASHING_PASSED_WAITING_LIST_H

// Bit-state hashing: explored states are not stored at all; each leaves one
// bit set in a table indexed by the bit-state hash, and a state whose bit is
// set is not explored again. Only waiting (and taken) states are stored, in
// a shared state set, queued with their bit index. Two states on one bit
// count as one, so parts of the state space can be missed.
//
// put does not look at the table: a state whose bit is set is stored, queued
// and passed on like a new one, and get drops it later. The table has
// 0x10000 bits until "old-quellant:PASSEDSIZE" sets its size.

#include <cstdint>
#include <memory>
#include <utility>

#include "pipeline/property_keys.h"
#include "verifier/model/symbolic_state.h"
#include "verifier/storage/abstract_statistics_provider.h"
#include "verifier/storage/bit_table.h"
#include "verifier/storage/compound_passed_waiting_list.h"
#include "verifier/storage/state_hash.h"
#include "verifier/storage/state_order.h"
#include "verifier/storage/state_set.h"
#include "verifier/storage/statistics_collector.h"
#include "verifier/storage/unknown_statistic.h"

template <typename Key>
class BitStateHashingPassedWaitingList : public CompoundPassedWaitingList,
                                         public AbstractStatisticsProvider,
                                         public SymbolicStateReference {
  public:
    // A bit index with the key of a waiting state.
    using Waiting = std::pair<uint32_t, Key>;

    BitStateHashingPassedWaitingList(StateSet<Key>* set, StateOrder<Waiting>* order)
        : set(set), order(order) {
        // Both are ours from the call on, also when the constructor fails.
        std::unique_ptr<StateOrder<Waiting>> heldOrder(order);
        if (set != nullptr) parts.add(set);
        if (order != nullptr) parts.add(heldOrder.release());
    }
    ~BitStateHashingPassedWaitingList() override {
        if (set != nullptr && order != nullptr) clearWaiting();
    }

    bool put(SuccessorPair* item) override {
        Key key{};
        uint32_t result;
        try {
            result = set->add(item->first, true, key, false);
            if ((result & StateSet<Key>::kKeyHandedOut) != 0) {
                order->put(item->first, Waiting(bits.indexOf(bitStateHash(*item->first)), key));
            }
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
            if (set->isStored(current.second) && !bits.test(current.first)) {
                *out = this;
                return true;
            }
            set->release(current.second);
        }
        return false;
    }

    void getState(SymbolicState* state) override { set->unpack(current.second, state); }
    // An explored state leaves the set and survives as its bit; with remove
    // the bit stays clear and the state may be explored again.
    void release(bool remove) override {
        if (!remove) bits.set(current.first);
        set->remove(current.second);
        set->release(current.second);
    }

    bool addPassed(SymbolicState* state) override {
        const uint32_t index = bits.indexOf(bitStateHash(*state));
        if (bits.test(index)) return false;
        bits.set(index);
        return true;
    }
    void clearWaiting() override {
        Waiting waiting;
        while (order->get(waiting)) set->release(waiting.second);
        set->sweep();
        bits.clear();
    }
    uint32_t size() override { return static_cast<uint32_t>(order->size()); }
    pipeline::Source<SymbolicStateReference*>* enumerate() override { return nullptr; }

    void setProperty(const char* key, const void* value) override {
        CompoundPassedWaitingList::setProperty(key, value);
        if (key == pipeline::KEY_PASSEDSIZE && value != nullptr) {
            bits.resize(*static_cast<const uint32_t*>(value));
        } else if (key == pipeline::KEY_STATISTICS) {
            attach(static_cast<StatisticsCollector*>(const_cast<void*>(value)));
            registerStatistic(1, "Passed/Waiting set", "Load");
        }
    }
    void initialise() override {
        CompoundPassedWaitingList::initialise();
        bits.allocate();
    }

    int32_t getStatistic(int32_t id) override {
        if (id == 1) return static_cast<int32_t>(size());
        throwUnknownStatistic();
    }

    const BitTable& table() const { return bits; }
    StateSet<Key>* getSet() const { return set; }

  private:
    BitTable bits;
    StateSet<Key>* set;
    StateOrder<Waiting>* order;
    Waiting current{0, Key{}};
};

// The list over a new SharedStateSet and a new order of the code; null for
// an unknown code, with nothing built.
PassedWaitingList* createBitStateHashingPassedWaitingList(uint32_t orderCode);

#endif
