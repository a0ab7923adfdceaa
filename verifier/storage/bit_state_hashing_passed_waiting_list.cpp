#include "verifier/storage/bit_state_hashing_passed_waiting_list.h"

#include <memory>

#include "verifier/storage/order_factory.h"
#include "verifier/storage/shared_state_set.h"

PassedWaitingList* createBitStateHashingPassedWaitingList(uint32_t orderCode) {
    using List = BitStateHashingPassedWaitingList<StateKey>;
    std::unique_ptr<StateOrder<List::Waiting>> order(createStateOrder<List::Waiting>(orderCode));
    if (!order) return nullptr;
    std::unique_ptr<StateSet<StateKey>> set(SharedStateSet::create());
    // The list's memory is taken before the arguments let go of the parts,
    // and the constructor owns them once it runs.
    return new List(set.release(), order.release());
}
template class BitStateHashingPassedWaitingList<StateKey>;
