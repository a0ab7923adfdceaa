#include "verifier/storage/bit_state_hashing_passed_waiting_list.h"

#include "verifier/storage/order_factory.h"
#include "verifier/storage/shared_state_set.h"

PassedWaitingList* createBitStateHashingPassedWaitingList(uint32_t orderCode) {
    using List = BitStateHashingPassedWaitingList<StateKey>;
    StateOrder<List::Waiting>* order = createStateOrder<List::Waiting>(orderCode);
    if (order == nullptr) return nullptr;
    return new List(SharedStateSet::create(), order);
}
template class BitStateHashingPassedWaitingList<StateKey>;
