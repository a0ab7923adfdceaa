// The list factories of the model checker: the passed/waiting list of the
// reachability search and the passed list of the liveness search, chosen by
// the options of the last set-up.

#include "pipeline/property_keys.h"
#include "server/active_checker_state.h"
#include "server/checker_environment.h"
#include "server/model_checker.h"
#include "verifier/model/bug.h"
#include "verifier/model/system.h"
#include "verifier/storage/bit_state_hashing_passed_waiting_list.h"
#include "verifier/storage/bit_state_passed_list.h"
#include "verifier/storage/passed_list_factories.h"
#include "verifier/storage/shared_sweep_line_passed_waiting_list.h"
#include "verifier/storage/simple_passed_waiting_list.h"

PassedList* ModelChecker::createPassedList() {
    const int32_t representation = activeOptions().representation;
    PassedList* list;
    switch (representation) {
        case 2:
            list = BitStatePassedList::create();
            break;
        case 3:
            list = createConvexHullPassedList();
            break;
        case 0:
        case 1:
            list = createStoragePassedList();
            break;
        default:
            throw Bug("Representation not supported");
    }
    const bool reduce = representation == 1;
    list->setProperty(pipeline::KEY_REDUCE, &reduce);
    return list;
}

PassedWaitingList* ModelChecker::createPassedWaitingList() {
    const int32_t representation = activeOptions().representation;
    const int32_t order = activeOptions().order;
    if (representation > 3) throw Bug("Representation not supported");
    if (order < 0 || order > 2) throw Bug("Order not supported");
    if (representation < 0) throw Bug("Representation not supported");
    const uint32_t orderCode = activeOptions().breadthFirst() ? 0 : 1;
    if (representation == 2) return createBitStateHashingPassedWaitingList(orderCode);

    const uint32_t storeKind = representation == 3 ? 1 : 0;
    System* system = activeSystem();
    PassedWaitingList* list;
    if (!checkerEnvironment().disableSweepline && system != nullptr &&
        !system->progressMeasures.empty()) {
        list =
            createSharedSweepLinePassedWaitingList(orderCode, storeKind, system->progressMeasures);
    } else {
        list = createSimplePassedWaitingList(orderCode, storeKind);
        // The shortest trace's cost is the depth, and its list takes the
        // waiting states first in, first out.
        const bool depthCosts = activeOptions().trace == 2 && orderCode == 0;
        list->setProperty(pipeline::KEY_DEPTH_COSTS, &depthCosts);
    }
    const bool reduce = representation == 1;
    list->setProperty(pipeline::KEY_REDUCE, &reduce);
    return list;
}
