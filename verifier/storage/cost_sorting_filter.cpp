/*
 * Buffers the successors given to put and hands them to the next filter when afterPut is called.
 * The buffer owns its states until each is passed on, and drop releases those still held.
 */
#include "verifier/storage/cost_sorting_filter.h"

#include <algorithm>
#include <cstdlib>

#include "pipeline/property_keys.h"

CostSortingFilter::~CostSortingFilter() {
    drop();
}

void CostSortingFilter::setProperty(const char* key, const void* value) {
    if (key == pipeline::KEY_PRUNING) {
        cost = reinterpret_cast<SymbolicState::CostFunction>(const_cast<void*>(value));
    }
}

bool CostSortingFilter::put(SuccessorPair* item) {
    const int32_t itemCost = cost != nullptr ? cost(item->first) : 0;
    // Drawn once and kept with the record, because std::sort needs a comparison that gives the
    // same answer each time.
    const auto random = static_cast<uint32_t>(std::rand());
    buffer.push_back(Record{itemCost, random, item->first, item->second});
    return true;
}

bool CostSortingFilter::afterPut(bool passed) {
    if (!buffer.empty()) {
        std::sort(buffer.begin(), buffer.end(), [](const Record& a, const Record& b) {
            return a.cost < b.cost || (a.cost == b.cost && a.random < b.random);
        });
        // A state handed on is no longer ours; when the successor throws, the
        // states not yet handed on are dropped.
        try {
            // The order is ascending, so walking it backwards passes costs 1, 2, 3 on as 3, 2, 1.
            for (size_t i = buffer.size(); i-- > 0;) {
                SuccessorPair item(buffer[i].state, buffer[i].edges);
                buffer[i].state = nullptr;
                next->put(&item);
            }
        } catch (...) {
            drop();
            throw;
        }
        // Every state pointer is null by now, so there is nothing left to release.
        buffer.clear();
    }
    return passed;
}

void CostSortingFilter::drop() {
    for (Record& record : buffer) SymbolicState::release(record.state);
    buffer.clear();
}
